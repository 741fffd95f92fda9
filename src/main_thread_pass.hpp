#pragma once

#include <atomic>
#include <cstdint>

#include "src/frame_stamps.hpp"

// An auto-reset event: the worker sleeps on it, the host's thread only signals it. The worker
// makes it at its first use, not the plugin's load: the loader's thread has no need to wait for
// the system to make it.
class WakeEvent {
  public:
    WakeEvent() = default;
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // Worker side: makes the event the first time. False when the system could not make one:
    // nothing can then wake the worker.
    [[nodiscard]] bool Ready();
    // Host side, only for a request the worker made once the event was ready.
    void signal();
    void wait();
    // False when `milliseconds` passed first.
    bool wait(std::uint32_t milliseconds);

  private:
    void* handle_ = nullptr;
    bool tried_ = false;
};

// Hands the colour pass from the worker to the host's main thread, which owns the vehicle pool
// and can free a record at any moment. The worker asks for a pass due at a time and sleeps; the
// host's first frame stamped at or after that time performs it, then wakes the worker. So the
// host's own frames time each pass, however late the worker itself wakes. The host's side
// never waits, locks or allocates: each frame is a stamp and one load when no pass is due.
class MainThreadPass {
  public:
    // Set before the worker starts: only a host whose frames reach us can serve a request.
    void SetServed(bool served) { served_ = served; }
    // Worker side.
    [[nodiscard]] bool served() { return served_ && wake_.Ready(); }

    struct Served {
        bool ran;         // cycling was still on at that frame: the pass recoloured
        std::int64_t at;  // the frame's stamp, nanoseconds on the steady clock
    };
    // Worker side: returns once the host's first frame stamped at or after `due` (nanoseconds
    // on the steady clock, at most kMostAhead from now) has run the pass with `colour`, if
    // `enabled` was still set then.
    Served RunPassAt(std::int64_t due, std::uint8_t colour, const std::atomic<bool>& enabled);
    // How far ahead of its due time a pass may be asked for: a stamp tells a due time ahead
    // from one passed within half a round of its 32 bits; this is a quarter.
    static std::int64_t MostAheadNanos() { return TicksToNanos(kQuarterRound); }
    // Worker side: the host's frame period in nanoseconds; 0 until two frames were stamped.
    [[nodiscard]] std::int64_t framePeriod() const { return frames_.PeriodNanos(); }

    // Host's main thread, once per frame, here in line: one read of the counter and a few
    // stores and loads.
    void Serve() {
        const auto stamp = static_cast<std::uint32_t>(CounterTicks());
        frames_.Stamp(stamp);
        if (asked_.load(std::memory_order_acquire) && IsDue(stamp)) ServeRequest(stamp);
    }

  private:
    static constexpr std::uint32_t kQuarterRound = 1U << 30;

    bool IsDue(std::uint32_t stamp) const {
        return static_cast<std::int32_t>(stamp - due_.load(std::memory_order_relaxed)) >= 0;
    }
    void ServeRequest(std::uint32_t stamp);

    // The request, published by asked_'s release store: a pass due at the tick whose low 32
    // bits are due_, with this colour and switch.
    std::atomic<bool> asked_{false};
    std::atomic<std::uint32_t> due_{0};
    std::uint8_t colour_ = 0;
    const std::atomic<bool>* enabled_ = nullptr;
    // The answer, published by the wake.
    bool ran_ = false;
    std::uint32_t servedAt_ = 0;
    FrameStamps frames_;
    bool served_ = false;
    WakeEvent wake_;
};
