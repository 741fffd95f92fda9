#pragma once

#include <cstdint>
#include <vector>

// CPU time of single threads of this process. Under Wine the kernel's own per-thread run
// time (/proc/<pid>/task/<tid>/schedstat, nanoseconds) is read where it can be; Windows'
// GetThreadTimes counts in 10 ms ticks there and serves only as the fallback. Linux only:
// the benchmark runs under Wine.
namespace bench {

struct ThreadRef {
    long kernelId = 0;            // Linux thread id, 0 where /proc is not reachable
    unsigned long windowsId = 0;  // Windows thread id
};

// Threads of this process now: kernel ids and Windows ids (the two lists are unrelated).
std::vector<long> KernelThreadIds();
std::vector<unsigned long> WindowsThreadIds();

// Ids in `after` that are not in `before`.
template <class Id>
std::vector<Id> NewIds(const std::vector<Id>& before, const std::vector<Id>& after) {
    std::vector<Id> fresh;
    for (const Id id : after) {
        bool known = false;
        for (const Id old : before) known = known || old == id;
        if (!known) fresh.push_back(id);
    }
    return fresh;
}

// Nanoseconds of CPU the thread has used so far; -1 when it cannot be read.
std::int64_t KernelThreadCpuNs(long kernelId);
std::int64_t WindowsThreadCpuNs(unsigned long windowsId);
// The calling thread's kernel id.
long CurrentKernelThreadId();

// The better of the two readings for `thread`, and which one it was.
std::int64_t ThreadCpuNs(const ThreadRef& thread, bool* fromKernel);

}  // namespace bench
