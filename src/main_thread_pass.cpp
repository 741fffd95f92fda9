#include "src/main_thread_pass.hpp"

#include <windows.h>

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

bool WakeEvent::wait(std::uint32_t milliseconds) {
    return ::WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
}

MainThreadPass::Served MainThreadPass::RunPassAt(std::int64_t due, std::uint8_t colour,
                                                 const std::atomic<bool>& enabled) {
    // The release store below publishes the event to the host's thread.
    static_cast<void>(wake_.Ready());
    colour_ = colour;
    enabled_ = &enabled;
    due_.store(static_cast<std::uint32_t>(TicksAtOrAfter(due)), std::memory_order_relaxed);
    asked_.store(true, std::memory_order_release);
    // Frames that stop for longer than a quarter round (a very long loading screen) would
    // carry the stamps past the half round that tells a due time from a passed one: then the
    // request is taken back, unless a frame took it first, and asked again as due now.
    const auto quarterRoundMs = static_cast<std::uint32_t>(MostAheadNanos() / 1000000);
    while (!wake_.wait(quarterRoundMs)) {
        if (!asked_.exchange(false, std::memory_order_acquire)) {
            wake_.wait();  // a frame is running it
            break;
        }
        due_.store(static_cast<std::uint32_t>(CounterTicks()), std::memory_order_relaxed);
        asked_.store(true, std::memory_order_release);
    }
    // The stamp's 32 bits are the full count's within the last round.
    const std::int64_t now = CounterTicks();
    const std::int64_t at =
        now - static_cast<std::uint32_t>(static_cast<std::uint32_t>(now) - servedAt_);
    return {ran_, TicksToNanos(at)};
}

void MainThreadPass::ServeRequest(std::uint32_t stamp) {
    // A claim is an exchange, so a second serving thread or a pass that re-enters the site
    // finds the request gone and neither runs it again nor wakes the worker before its pass
    // is done. One that read a due time the worker has since moved on gives the claim back.
    if (!asked_.exchange(false, std::memory_order_acquire)) return;
    if (!IsDue(stamp)) {
        asked_.store(true, std::memory_order_release);
        return;
    }
    ran_ = enabled_->load();
    if (ran_) RecolourVehicles(colour_);
    servedAt_ = stamp;
    wake_.signal();
}
