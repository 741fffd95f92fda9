#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "simhost/host_code.hpp"

namespace simhost {

// A second host thread through the hooked call, as a host with a loading or render thread
// would have: it runs the frame routine every millisecond until destroyed (or told to idle),
// with a key state of its own (every key up). It counts its passes and the ones whose result
// was not its callee's.
class SecondHostThread {
  public:
    explicit SecondHostThread(const HostCode& code);
    ~SecondHostThread();
    SecondHostThread(const SecondHostThread&) = delete;
    SecondHostThread& operator=(const SecondHostThread&) = delete;

    // From now on the thread makes no pass, but lives on until stopped.
    void Idle() { idle_ = true; }
    // Ends the thread and waits for it, so that its counts and the callee's hold still.
    void Stop();

    std::uint32_t passes() const { return passes_.load(); }
    std::uint32_t mismatches() const { return mismatches_.load(); }
    // When its last pass through the hooked call began (NowMicros), or -1 before the first.
    std::int64_t lastPassMicros() const { return lastPassMicros_.load(); }

  private:
    void Run();

    const HostCode& code_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> idle_{false};
    std::atomic<std::uint32_t> passes_{0};
    std::atomic<std::uint32_t> mismatches_{0};
    std::atomic<std::int64_t> lastPassMicros_{-1};
    std::thread thread_;
};

}  // namespace simhost
