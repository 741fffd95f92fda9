#include "src/main_thread_pass.hpp"

#include <windows.h>

#include <algorithm>

#include "src/colour_pass.hpp"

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
    dueTicks_.store(std::min(TicksAtOrAfter(due), kNothingAsked - 1), std::memory_order_release);
    wake_.wait();
    return {ran_, TicksToNanos(servedAt_)};
}

void MainThreadPass::ServeRequest(std::int64_t stamp) {
    // A claim is an exchange of the due time it saw, so a second serving thread or a pass that
    // re-enters the site finds the request gone and neither runs it again nor wakes the worker
    // before its pass is done.
    std::int64_t due = dueTicks_.load(std::memory_order_relaxed);
    if (stamp < due ||
        !dueTicks_.compare_exchange_strong(due, kNothingAsked, std::memory_order_acquire)) {
        return;
    }
    ran_ = enabled_->load();
    if (ran_) RecolourVehicles(colour_);
    servedAt_ = stamp;
    wake_.signal();
}
