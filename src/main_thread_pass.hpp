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
    // on the steady clock) has run the pass with `colour`, if `enabled` was still set then.
    Served RunPassAt(std::int64_t due, std::uint8_t colour, const std::atomic<bool>& enabled);
    // Worker side: the host's frame period in nanoseconds; 0 until two frames were stamped.
    [[nodiscard]] std::int64_t framePeriod() const { return frames_.PeriodNanos(); }

    // Host's main thread, once per frame, here in line.
    void Serve() {
        const std::int64_t stamp = frames_.Stamp(CounterTicks());
        if (stamp >= dueTicks_.load(std::memory_order_acquire)) ServeRequest(stamp);
    }

  private:
    static constexpr std::int64_t kNothingAsked = INT64_MAX;

    void ServeRequest(std::int64_t stamp);

    // The request: a pass due at this tick, or kNothingAsked. Its release store publishes the
    // colour and the switch.
    std::atomic<std::int64_t> dueTicks_{kNothingAsked};
    std::uint8_t colour_ = 0;
    const std::atomic<bool>* enabled_ = nullptr;
    // The answer, published by the wake.
    bool ran_ = false;
    std::int64_t servedAt_ = 0;
    FrameStamps frames_;
    bool served_ = false;
    WakeEvent wake_;
};
