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
// and can free a record at any moment. The worker asks and sleeps; the host's thread performs
// the pass at its next frame, then wakes the worker. The host's side never waits, locks or
// allocates: one atomic load per frame when nothing is asked.
class MainThreadPass {
  public:
    // Set before the worker starts: only a host whose frames reach us can serve a request.
    void SetServed(bool served) { served_ = served; }
    // Worker side.
    [[nodiscard]] bool served() { return served_ && wake_.Ready(); }

    // Worker side: returns once the host's thread has run the pass with `colour`.
    void RunPass(std::uint8_t colour);
    // Worker side: returns after the host's next frame.
    void WaitForFrame();

    // Host's main thread, once per frame. Nothing asked is the frame's only cost: one load,
    // here in line.
    void Serve() {
        if (request_.load(std::memory_order_relaxed) != kNothing) ServeRequest();
    }

  private:
    enum Request : int { kNothing, kPass, kFrame };

    void Ask(Request request);
    void ServeRequest();

    std::atomic<int> request_{kNothing};
    std::uint8_t colour_ = 0;  // published by the release store of request_
    bool served_ = false;
    WakeEvent wake_;
};
