#pragma once

#include <atomic>
#include <cstdint>

#include "src/colours/frame_stamps.hpp"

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
// host's own frames time each pass, however late the worker itself wakes.
//
// Where the pause is shorter than half a frame, each pass is due in the frame after the one
// before, and a worker that a busy machine wakes a frame late would miss it: there the host
// runs the passes on (a run), each due the delay after the frame before's stamp, for as long
// as cycling stays on and the delay stays; then it wakes the worker, which learns how many
// passes ran. The worker looks once a second whether frames got faster than twice the delay,
// and then takes the run back.
//
// The host's side never waits, locks or allocates: each frame is a stamp and a load or two.
class MainThreadPass {
  public:
    // Set before the worker starts: only a host whose frames reach us can serve a request.
    void SetServed(bool served) { served_ = served; }
    // Worker side.
    [[nodiscard]] bool served() { return served_ && wake_.Ready(); }

    // What cycling reads at each pass: the switch, and the delay that a run of passes keeps.
    struct Switches {
        const std::atomic<bool>* enabled;
        const std::atomic<std::int32_t>* delayMs;
    };
    struct Served {
        std::uint32_t ran;  // passes that recoloured: one, or a run's; 0 when switched off
        std::int64_t at;    // the last pass's frame stamp, nanoseconds on the steady clock
    };
    // Worker side: returns once the host's first frame stamped at or after `due` (nanoseconds
    // on the steady clock, at most MostAheadNanos() from now) has run the pass with `colour`,
    // if cycling was still on then; with `runDelayMs` of 0 or more, once the run of passes
    // that follows, each `runDelayMs` after the frame before, has ended.
    Served RunPassesAt(std::int64_t due, std::uint8_t colour, Switches switches,
                       std::int32_t runDelayMs);
    // How far ahead of its due time a pass may be asked for: a stamp tells a due time ahead
    // from one passed within half a round of its 32 bits; this is a quarter.
    static std::int64_t MostAheadNanos() { return TicksToNanos(kQuarterRound); }
    static constexpr std::int32_t kNoRun = -1;
    // Worker side: the host's frame period in nanoseconds; 0 until two frames were stamped.
    [[nodiscard]] std::int64_t framePeriod() const { return frames_.PeriodNanos(); }

    // Host's main thread, once per frame, here in line: the frame's stamp (the counter's low 32
    // bits, read by the caller) and a few stores and loads.
    void Serve(std::uint32_t stamp) {
        frames_.Stamp(stamp);
        if (state_.load(std::memory_order_acquire) == kAsked && IsDue(stamp)) {
            ServeRequest(stamp);
        }
    }
    // The same, reading the counter itself.
    void Serve() { Serve(static_cast<std::uint32_t>(CounterTicks())); }

  private:
    enum State : int { kIdle, kAsked, kRunning };
    static constexpr std::uint32_t kQuarterRound = 1U << 30;
    static constexpr std::uint32_t kRunCheckMs = 1000;

    bool IsDue(std::uint32_t stamp) const {
        return static_cast<std::int32_t>(stamp - due_.load(std::memory_order_relaxed)) >= 0;
    }
    void ServeRequest(std::uint32_t stamp);

    // The request: while kAsked, a pass due at the tick whose low 32 bits are due_, with
    // colour_ and the switches, published by the store of state_; runTicks_ is the run's
    // delay, or kNoRun.
    std::atomic<int> state_{kIdle};
    std::atomic<std::uint32_t> due_{0};
    std::uint8_t colour_ = 0;
    Switches switches_{};
    std::int32_t runDelayMs_ = kNoRun;
    std::uint32_t runTicks_ = 0;
    // The answer, published by the wake.
    std::uint32_t ran_ = 0;
    std::uint32_t servedAt_ = 0;
    FrameStamps frames_;
    bool served_ = false;
    WakeEvent wake_;
};
