#include "src/colours/main_thread_pass.hpp"

#include <windows.h>

#include "src/colours/colour_pass.hpp"
#include "src/colours/pause.hpp"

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

MainThreadPass::Served MainThreadPass::RunPassesAt(std::int64_t due, std::uint8_t colour,
                                                   Switches switches, std::int32_t runDelayMs) {
    // The release store below publishes the event to the host's thread.
    static_cast<void>(wake_.Ready());
    colour_ = colour;
    switches_ = switches;
    runDelayMs_ = runDelayMs;
    runTicks_ = runDelayMs <= 0
                    ? 0
                    : static_cast<std::uint32_t>(TicksAtOrAfter(runDelayMs * kNanosPerMilli));
    ran_ = 0;
    due_.store(static_cast<std::uint32_t>(TicksAtOrAfter(due)), std::memory_order_relaxed);
    state_.store(kAsked, std::memory_order_release);
    // Frames that stop for longer than a quarter round (a very long loading screen) would
    // carry the stamps past the half round that tells a due time from a passed one: then the
    // request is taken back, unless a frame is running it, and asked again, due at once. A run
    // is looked at once a second, the same way, and taken back once frames are no longer
    // slower than twice its delay: it would lose the delay's pace.
    const bool run = runDelayMs >= 0;
    static const auto kStaleTicks =
        static_cast<std::int32_t>(TicksAtOrAfter(std::int64_t{kRunCheckMs} * kNanosPerMilli));
    const auto waitMs =
        run ? kRunCheckMs : static_cast<std::uint32_t>(MostAheadNanos() / kNanosPerMilli);
    while (!wake_.wait(waitMs)) {
        const std::int64_t period = frames_.PeriodNanos();
        const bool runOutpaced =
            run && runDelayMs > 0 && period > 0 && runDelayMs * kNanosPerMilli * 2 >= period;
        const auto now = static_cast<std::uint32_t>(CounterTicks());
        // A wait that ended with the due time passed unserved for a second: frames have
        // stopped. (Between two frames of a run the due time has always just passed: taking
        // the request back then would let the next frame find none, and miss its step.)
        const bool duePassed =
            static_cast<std::int32_t>(now - due_.load(std::memory_order_relaxed)) >= kStaleTicks;
        if (!runOutpaced && !duePassed) continue;
        int asked = kAsked;
        if (!state_.compare_exchange_strong(asked, kIdle, std::memory_order_acquire)) continue;
        if (runOutpaced) {
            if (ran_ == 0) servedAt_ = now;
            break;
        }
        due_.store(now, std::memory_order_relaxed);
        state_.store(kAsked, std::memory_order_release);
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
    int asked = kAsked;
    if (!state_.compare_exchange_strong(asked, kRunning, std::memory_order_acquire)) return;
    if (!IsDue(stamp)) {
        state_.store(kAsked, std::memory_order_release);
        return;
    }
    const bool on = switches_.enabled->load();
    if (on) {
        RecolourVehicles(colour_);
        ++ran_;
    }
    servedAt_ = stamp;
    // A run goes on while cycling is on and its delay stands.
    if (on && runDelayMs_ >= 0 && switches_.delayMs->load() == runDelayMs_) {
        colour_ = static_cast<std::uint8_t>(NextColour(colour_));
        due_.store(stamp + runTicks_, std::memory_order_relaxed);
        state_.store(kAsked, std::memory_order_release);
        return;
    }
    state_.store(kIdle, std::memory_order_release);
    wake_.signal();
}
