#pragma once

#include <atomic>
#include <cstdint>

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
// and can free a record at any moment. One request at a time: the worker publishes the pass's
// due time and colour, then sleeps; the first host frame whose clock reading is at or after the
// due time runs the pass, records when it ran, and wakes the worker. The worker publishes each
// request as soon as the pass before is back, long before it is due, so how late a busy machine
// wakes it plays no part.
//
// The host's side never waits, locks or allocates: a frame is a few loads and stores.
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the host's frame takes no lock");
class MainThreadPass {
  public:
    // Set before the worker starts: only a host whose frames reach us can serve a request.
    void SetServed(bool served) { served_ = served; }
    // Worker side.
    [[nodiscard]] bool served() { return served_ && wake_.Ready(); }

    struct Served {
        bool ran;         // recoloured: cycling was still on in that frame
        std::int64_t at;  // that frame's clock reading
        // The host's frame period: its gap between the two frames before that one (so a
        // hitch of that frame itself shows as lateness, not as a slower host); 0: not known yet.
        std::int64_t gap;
    };
    // Worker side: returns once the host's first frame at or after `due` (nanoseconds on
    // SteadyNowNanos' clock) has run the pass with `colour`, if `enabled` still held then.
    Served RunPassAt(std::int64_t due, std::uint8_t colour, const std::atomic<bool>& enabled);

    // Host's main thread, once per frame, with the frame's one reading of the clock.
    void Serve(std::int64_t now) {
        const std::int64_t last = lastFrame_.load(std::memory_order_relaxed);
        const std::int64_t gapBefore = gap_.load(std::memory_order_relaxed);
        lastFrame_.store(now, std::memory_order_relaxed);
        gap_.store(last == kNoFrame ? 0 : now - last, std::memory_order_relaxed);
        if (state_.load(std::memory_order_acquire) == kAsked &&
            now >= due_.load(std::memory_order_relaxed)) {
            ServeRequest(now, gapBefore);
        }
    }

  private:
    enum State : int { kIdle, kAsked, kRunning };
    static constexpr std::int64_t kNoFrame = INT64_MIN;

    void ServeRequest(std::int64_t now, std::int64_t gapBefore);

    // The request: while kAsked, a pass due at due_ with colour_, published by the store of
    // state_.
    std::atomic<int> state_{kIdle};
    std::atomic<std::int64_t> due_{0};
    std::uint8_t colour_ = 0;
    const std::atomic<bool>* enabled_ = nullptr;
    // The answer, published by the wake.
    Served answer_{};
    // The host's last frame, and the gap that ended there.
    std::atomic<std::int64_t> lastFrame_{kNoFrame};
    std::atomic<std::int64_t> gap_{0};
    bool served_ = false;
    WakeEvent wake_;
};
