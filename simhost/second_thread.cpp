#include "simhost/second_thread.hpp"

#include <windows.h>

#include "simhost/clock.hpp"
#include "simhost/host_state.hpp"

namespace simhost {

SecondHostThread::SecondHostThread(const HostCode& code)
    : code_(code), thread_([this] { Run(); }) {}

SecondHostThread::~SecondHostThread() {
    Stop();
}

void SecondHostThread::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SecondHostThread::Run() {
    // A key state of this thread's own: an input queue, every key up.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    // At least one pass, however late this thread gets to run.
    do {
        if (!idle_.load()) {
            lastPassMicros_ = NowMicros();
            if (code_.RunFrameRoutine() != HostState::kSecondThreadValue) mismatches_.fetch_add(1);
            passes_.fetch_add(1);
        }
        Sleep(1);
    } while (!stop_.load());
}

}  // namespace simhost
