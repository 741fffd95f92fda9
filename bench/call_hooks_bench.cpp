#include <windows.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

#include "bench/in_process_benches.hpp"
#include "bench/instruction_trace.hpp"
#include "bench/stopwatch.hpp"
#include "injector/hooking.hpp"
#include "tests/support/allocation_counter.hpp"

namespace bench {

using support::AllocationCount;

namespace {

// A hooker type of its own, so that its manager is not the host site's one; its sites are
// given to the constructor.
using BufferHooker = injector::function_hooker<injector::scoped_call, 1, void*()>;

volatile std::uint32_t calleeCalls = 0;

__attribute__((noinline)) void* BufferCallee() {
    calleeCalls = calleeCalls + 1;
    return reinterpret_cast<void*>(0x1234);
}

// One page of code: a five-byte CALL to BufferCallee, then RET.
class CallBuffer {
  public:
    CallBuffer()
        : code_(static_cast<std::uint8_t*>(
              VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE))) {
        if (code_ == nullptr) return;
        code_[0] = 0xE8;
        const auto displacement =
            static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&BufferCallee) -
                                      (reinterpret_cast<std::uintptr_t>(code_) + 5));
        std::memcpy(code_ + 1, &displacement, 4);
        code_[5] = 0xC3;
        std::memcpy(original_, code_, 5);
    }
    ~CallBuffer() {
        if (code_ != nullptr) VirtualFree(code_, 0, MEM_RELEASE);
    }
    CallBuffer(const CallBuffer&) = delete;
    CallBuffer& operator=(const CallBuffer&) = delete;

    bool valid() const { return code_ != nullptr; }
    std::uint32_t address() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code_));
    }
    void* Run() const { return reinterpret_cast<void* (*)()>(code_)(); }
    bool restored() const { return std::memcmp(original_, code_, 5) == 0; }

  private:
    std::uint8_t* code_;
    std::uint8_t original_[5] = {};
};

}  // namespace

void RunCallHooksBench(Results& results) {
    const char* const item = "2 call_hooks";
    CallBuffer buffer;
    if (!buffer.valid()) {
        results.Error("no executable page for the call_hooks benchmark");
        return;
    }
    constexpr int kPasses = 20000;
    constexpr int kMostHooks = 8;
    constexpr double kPerHookNs = 3;
    constexpr double kPerHookInstructions = 20;
    std::list<BufferHooker> hookers;
    std::uint32_t hookRuns = 0;
    std::vector<double> passNs;
    std::vector<double> passInstructions;
    bool counted = true;
    for (int hooks = 0; hooks <= kMostHooks; ++hooks) {
        if (hooks > 0) {
            hookers.emplace_back(buffer.address());
            // The shape of the host event's hook: a pointer captured, the chain called on, the
            // next_call used where the chain put it.
            hookers.back().attach([&hookRuns](const BufferHooker::next_call& next) {
                ++hookRuns;
                return next();
            });
        }
        if (buffer.Run() != reinterpret_cast<void*>(0x1234)) {
            results.Error("a hooked code buffer did not return its callee's result");
        }
        hookRuns = 0;
        const std::uint64_t before = AllocationCount();
        for (int pass = 0; pass < kPasses; ++pass) buffer.Run();
        const double allocations = static_cast<double>(AllocationCount() - before) / kPasses;
        if (hookRuns != static_cast<std::uint32_t>(hooks) * kPasses) {
            results.Error("a pass did not run every hook of the chain once");
        }
        const double ns = MedianNsPerCall([&] { buffer.Run(); }, kPasses, 15);
        const InstructionCount instructions =
            SteadyInstructionCount([&buffer] { buffer.Run(); }, {}, {});
        counted = counted && instructions.taken;
        passNs.push_back(ns);
        passInstructions.push_back(instructions.total);

        if (hooks == 0) {
            results.Info(item, "time per pass, site not hooked", ns, "ns");
            continue;
        }
        const std::string label =
            hooks == 1 ? std::string("1 hook") : std::to_string(hooks) + " hooks";
        if (hooks == 1) {
            results.Budget(item, "time per pass, 1 hook", ns, "ns", "<= 30", ns <= 30);
            results.Info(item, "instructions per pass, 1 hook, beyond the site not hooked",
                         passInstructions[1] - passInstructions[0], "instr");
        } else {
            results.Info(item, "time per pass, " + label, ns, "ns");
        }
        results.Budget(item, "heap allocations per pass, " + label, allocations, "allocs", "0",
                       allocations == 0);
    }
    if (!counted) results.Error("a pass's instructions could not be counted the same way");
    // Each hook beyond the first: the most any one of them added, counted; the mean of the
    // seven, timed (a single step of a few nanoseconds is inside the timer's noise).
    double mostInstructions = 0;
    for (int hooks = 2; hooks <= kMostHooks; ++hooks) {
        mostInstructions =
            std::max(mostInstructions, passInstructions[hooks] - passInstructions[hooks - 1]);
    }
    const double perHookNs = (passNs[kMostHooks] - passNs[1]) / (kMostHooks - 1);
    results.Budget(item, "time per hook beyond the first, mean of 2 to 8 hooks", perHookNs, "ns",
                   "<= 3", perHookNs <= kPerHookNs);
    results.Budget(item, "instructions per hook beyond the first, most of 2 to 8 hooks",
                   mostInstructions, "instr", "<= 20",
                   counted && mostInstructions <= kPerHookInstructions);
    hookers.clear();
    if (!buffer.restored()) results.Error("removing the last hook did not restore the site");
}

}  // namespace bench
