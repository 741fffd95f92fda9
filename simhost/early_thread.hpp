#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "simhost/host_code.hpp"

namespace simhost {

// A host thread that runs the hooked call before the frame loop's first frame, as a loading
// thread would: so it is the first thread through the call. It runs a given number of passes,
// a millisecond apart, and then ends, or stays idle until the host ends it.
class EarlyHostThread {
  public:
    EarlyHostThread(const HostCode& code, std::int32_t passes, bool staysIdle);
    ~EarlyHostThread();
    EarlyHostThread(const EarlyHostThread&) = delete;
    EarlyHostThread& operator=(const EarlyHostThread&) = delete;

    // Returns once the thread has run its passes (and, unless it stays idle, has ended).
    void WaitForPasses();
    // Ends an idle thread and waits for it.
    void Stop();

    std::uint32_t passes() const { return passes_.load(); }
    std::uint32_t mismatches() const { return mismatches_.load(); }

  private:
    void Run(std::int32_t passes);

    const HostCode& code_;
    const bool staysIdle_;
    std::atomic<bool> passesDone_{false};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> passes_{0};
    std::atomic<std::uint32_t> mismatches_{0};
    std::thread thread_;
};

}  // namespace simhost
