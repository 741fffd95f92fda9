#include "src/colours/main_thread_pass.hpp"

#include <windows.h>

#include "src/colours/colour_pass.hpp"

bool WakeEvent::Ready() {
    if (!tried_) {
        tried_ = true;
        handle_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    return handle_ != nullptr;
}

WakeEvent::~WakeEvent() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

void WakeEvent::signal() {
    ::SetEvent(handle_);
}

void WakeEvent::wait() {
    ::WaitForSingleObject(handle_, INFINITE);
}

MainThreadPass::Served MainThreadPass::RunPassAt(std::int64_t due, std::uint8_t colour,
                                                 const std::atomic<bool>& enabled) {
    // The release store below publishes the event to the host's thread.
    static_cast<void>(wake_.Ready());
    colour_ = colour;
    enabled_ = &enabled;
    due_.store(due, std::memory_order_relaxed);
    state_.store(kAsked, std::memory_order_release);
    wake_.wait();
    return answer_;
}

void MainThreadPass::ServeRequest(std::int64_t now, std::int64_t gapBefore) {
    // A claim is an exchange, so a second serving thread or a pass that re-enters the site
    // finds the request gone and neither runs it again nor wakes the worker before its pass
    // is done. One that read the due time of a request since served gives the claim back.
    int asked = kAsked;
    if (!state_.compare_exchange_strong(asked, kRunning, std::memory_order_acquire)) return;
    if (now < due_.load(std::memory_order_relaxed)) {
        state_.store(kAsked, std::memory_order_release);
        return;
    }
    // The host's frame reads the switch again: one that came after a switch-off recolours
    // nothing.
    const bool on = enabled_->load();
    if (on) RecolourVehicles(colour_);
    answer_ = {on, now, gapBefore};
    state_.store(kIdle, std::memory_order_release);
    wake_.signal();
}
