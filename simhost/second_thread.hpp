#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "simhost/host_code.hpp"

namespace simhost {

// A second host thread through the hooked call, as a host with a loading or render thread
// would have: it runs the frame routine every millisecond until destroyed, with a key state
// of its own (every key up). It counts its passes and the ones whose result was not its
// callee's.
class SecondHostThread {
  public:
    explicit SecondHostThread(const HostCode& code);
    ~SecondHostThread();
    SecondHostThread(const SecondHostThread&) = delete;
    SecondHostThread& operator=(const SecondHostThread&) = delete;

    // Ends the thread and waits for it, so that its counts and the callee's hold still.
    void Stop();

    std::uint32_t passes() const { return passes_.load(); }
    std::uint32_t mismatches() const { return mismatches_.load(); }

  private:
    void Run();

    const HostCode& code_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> passes_{0};
    std::atomic<std::uint32_t> mismatches_{0};
    std::thread thread_;
};

}  // namespace simhost
