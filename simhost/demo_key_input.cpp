/*
 * A detached thread moves bytes from stdin into a queue, and the callers take them out one at a
 * time without waiting for input. Both sides hold the mutex while they touch the shared state.
 */
#include "simhost/demo_key_input.hpp"

#include <windows.h>

#include <thread>

namespace simhost {

DemoKeyInput::DemoKeyInput() : shared_(std::make_shared<Shared>()) {
    // The thread owns a share of the state, so a read still blocked when the DemoKeyInput is
    // destroyed has somewhere to put its keys.
    std::thread([shared = shared_] {
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        char buffer[64];
        DWORD got = 0;
        while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->keys.insert(shared->keys.end(), buffer, buffer + got);
        }
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->ended = true;
    }).detach();
}

char DemoKeyInput::Next() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->keys.empty()) return 0;
    const char key = shared_->keys.front();
    shared_->keys.pop_front();
    return key;
}

bool DemoKeyInput::Ended() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    // Keys still queued when the input ends are handed out before this turns true.
    return shared_->ended && shared_->keys.empty();
}

}  // namespace simhost
