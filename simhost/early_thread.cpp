/*
 * Runs the host's frame routine on a second thread and counts the passes that return something
 * other than the expected value. Construction starts the thread; WaitForPasses joins it or, for an
 * idling thread, polls a flag, and Stop raises the stop flag and joins.
 */
#include "simhost/early_thread.hpp"

#include <windows.h>

#include "simhost/host_state.hpp"

namespace simhost {

// thread_ is the last member, so the flags and counters that Run uses exist before the thread
// starts.
EarlyHostThread::EarlyHostThread(const HostCode& code, std::int32_t passes, bool staysIdle)
    : code_(code), staysIdle_(staysIdle), thread_([this, passes] { Run(passes); }) {}

EarlyHostThread::~EarlyHostThread() {
    Stop();
}

void EarlyHostThread::WaitForPasses() {
    if (!staysIdle_) {
        if (thread_.joinable()) thread_.join();
        return;
    }
    while (!passesDone_.load()) Sleep(1);
}

void EarlyHostThread::Stop() {
    // Only the idle loop looks at this flag, so passes still outstanding are run before the join
    // returns.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void EarlyHostThread::Run(std::int32_t passes) {
    // A key state of this thread's own: an input queue, every key up.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        if (code_.RunFrameRoutine() != HostState::kSecondThreadValue) mismatches_.fetch_add(1);
        passes_.fetch_add(1);
        Sleep(1);
    }
    passesDone_ = true;
    while (staysIdle_ && !stop_.load()) Sleep(5);
}

}  // namespace simhost
