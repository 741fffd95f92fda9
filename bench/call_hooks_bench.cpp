#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <utility>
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

// One page of code: a five-byte CALL to `callee` (BufferCallee), then RET.
class CallBuffer {
  public:
    explicit CallBuffer(void* (*callee)() = &BufferCallee)
        : code_(static_cast<std::uint8_t*>(
              VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE))) {
        if (code_ == nullptr) return;
        code_[0] = 0xE8;
        const auto displacement =
            static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(callee) -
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

// The shape of the host event's hook: a pointer captured, the chain called on, the next_call
// used where the chain put it. Each place in the chain gets a hook of its own code, as hooks of
// different plugins are: one hook's code at every place would make its one jump to the next
// alternate between the links and the callee, which no real chain does and which some
// processors fail to predict once the chain is long.
// The hook at place P (from 0) counts its runs in runs[P]: codes that differ, so the compiler
// cannot fold them into one, and counts of their own, so that no hook waits for the one outside
// it to store the same count.
template <int Place>
BufferHooker::hook_functor CountingHook(std::uint32_t* runs) {
    return [runs](const BufferHooker::next_call& next) {
        ++runs[Place];
        return next();
    };
}

template <int... Places>
BufferHooker::hook_functor CountingHookAt(int place, std::uint32_t* runs,
                                          std::integer_sequence<int, Places...> /*places*/) {
    using maker = BufferHooker::hook_functor (*)(std::uint32_t*);
    static constexpr maker makers[] = {&CountingHook<Places>...};
    return makers[place](runs);
}

// The floor of a chain of N hooks: the least code that runs N counting steps and then the
// callee, each step a function of its own that counts its run and calls the next through a
// pointer, as a chain's hook calls the rest of the chain; its entry stands for the trampoline.
// Timed in the same rounds as the chain, the budgets are ratios to it, which hold on any
// machine.
constexpr int kFloorSteps = 8;
std::uint32_t floorRuns[kFloorSteps] = {};
void* (*volatile floorFirst)() = &BufferCallee;
void* (*volatile floorNext[kFloorSteps])() = {};

template <int Place>
__attribute__((noinline)) void* FloorStep() {
    ++floorRuns[Place];
    return floorNext[Place]();
}

template <int... Places>
void* (*FloorStepAt(int place, std::integer_sequence<int, Places...> /*places*/))() {
    using step = void* (*)();
    static constexpr step steps[] = {&FloorStep<Places>...};
    return steps[place];
}

__attribute__((noinline)) void* FloorEntry() {
    return floorFirst();
}

// The floor with its first `steps` steps, the last of them calling the callee.
void LinkFloor(int steps) {
    const auto step = [](int place) {
        return FloorStepAt(place, std::make_integer_sequence<int, kFloorSteps>{});
    };
    floorFirst = steps > 0 ? step(0) : &BufferCallee;
    for (int place = 0; place < steps; ++place) {
        floorNext[place] = place + 1 < steps ? step(place + 1) : &BufferCallee;
    }
}

}  // namespace

void RunCallHooksBench(Results& results) {
    const char* const item = "2 call_hooks";
    CallBuffer buffer;
    const CallBuffer floorBuffer(&FloorEntry);
    if (!buffer.valid() || !floorBuffer.valid()) {
        results.Error("no executable page for the call_hooks benchmark");
        return;
    }
    constexpr int kPasses = 20000;
    constexpr int kRounds = 15;
    constexpr int kMostHooks = 8;
    // Ratios to the floor, timed in the same rounds. Each hook is a std::function, handed a
    // next_call the pass makes for it on the stack (two words: no allocation), and the pass
    // counts itself in an atomic so that list changes during it are refused. This machine,
    // over three runs beside other builds: 1 hook 1.9x, 8 hooks 5.2x to 5.3x (the chain's
    // jumps suffer more from a busy core than the floor's plain calls); an allocation a pass
    // would take either well past its budget. (Each hook beyond the first is timed too,
    // but a step of the floor costs less than a nanosecond, too little to divide by.)
    constexpr double kOneHookRatio = 4;
    constexpr double kMostHooksRatio = 8;
    std::list<BufferHooker> hookers;
    std::uint32_t hookRuns[kMostHooks] = {};
    std::vector<double> passNs;
    std::vector<double> passInstructions;
    double mostAllocations = 0;  // of 2 to 8 hooks: another plugin's hooks beside ours
    bool counted = true;
    for (int hooks = 0; hooks <= kMostHooks; ++hooks) {
        if (hooks > 0) {
            hookers.emplace_back(buffer.address());
            hookers.back().attach(
                CountingHookAt(hooks - 1, hookRuns, std::make_integer_sequence<int, kMostHooks>{}));
        }
        if (buffer.Run() != reinterpret_cast<void*>(0x1234)) {
            results.Error("a hooked code buffer did not return its callee's result");
        }
        std::fill(std::begin(hookRuns), std::end(hookRuns), 0);
        const std::uint64_t before = AllocationCount();
        for (int pass = 0; pass < kPasses; ++pass) buffer.Run();
        const double allocations = static_cast<double>(AllocationCount() - before) / kPasses;
        if (std::any_of(std::begin(hookRuns), std::begin(hookRuns) + hooks,
                        [](std::uint32_t runs) { return runs != kPasses; })) {
            results.Error("a pass did not run every hook of the chain once");
        }
        const InstructionCount instructions =
            SteadyInstructionCount([&buffer] { buffer.Run(); }, {}, {});
        counted = counted && instructions.taken;
        passInstructions.push_back(instructions.total);
        if (hooks == 0) continue;
        if (hooks > 1) {
            mostAllocations = std::max(mostAllocations, allocations);
            continue;
        }
        results.Info(item, "instructions per pass, 1 hook, beyond the site not hooked",
                     passInstructions[1] - passInstructions[0], "instr");
        results.Budget(item, "heap allocations per pass, 1 hook", allocations, "allocs", "0",
                       allocations == 0);
    }
    results.Budget(item, "heap allocations per pass, most of 2 to 8 hooks", mostAllocations,
                   "allocs", "0", mostAllocations == 0);
    if (!counted) results.Error("a pass's instructions could not be counted the same way");
    hookers.clear();

    // Timed in rounds, each of which grows the chain from none to 8 hooks and times a batch at
    // each length: whatever else the machine does drifts over every length alike, instead of
    // landing on the one length that was being timed.
    std::vector<std::vector<double>> batchNs(kMostHooks + 1);
    std::vector<std::vector<double>> floorBatchNs(kMostHooks + 1);
    for (int round = 0; round < kRounds; ++round) {
        for (int hooks = 0; hooks <= kMostHooks; ++hooks) {
            if (hooks > 0) {
                hookers.emplace_back(buffer.address());
                hookers.back().attach(CountingHookAt(
                    hooks - 1, hookRuns, std::make_integer_sequence<int, kMostHooks>{}));
            }
            for (int pass = 0; pass < kPasses; ++pass) buffer.Run();  // warm
            batchNs[hooks].push_back(MedianNsPerCall([&] { buffer.Run(); }, kPasses, 1));
            LinkFloor(hooks);
            for (int pass = 0; pass < kPasses; ++pass) floorBuffer.Run();  // warm
            floorBatchNs[hooks].push_back(MedianNsPerCall([&] { floorBuffer.Run(); }, kPasses, 1));
        }
        hookers.clear();
    }
    std::vector<double> floorNs;
    for (int hooks = 0; hooks <= kMostHooks; ++hooks) {
        const double ns = Median(batchNs[hooks]);
        passNs.push_back(ns);
        floorNs.push_back(Median(floorBatchNs[hooks]));
        if (hooks == 0) {
            results.Info(item, "time per pass, site not hooked", ns, "ns");
        } else {
            const std::string label =
                hooks == 1 ? std::string("1 hook") : std::to_string(hooks) + " hooks";
            results.Info(item, "time per pass, " + label, ns, "ns");
            results.Info(item, "  floor: " + std::to_string(hooks) + " steps through pointers",
                         floorNs.back(), "ns");
        }
    }
    const double oneHookRatio = passNs[1] / floorNs[1];
    results.Budget(item, "time per pass, 1 hook / floor of 1 step, same rounds", oneHookRatio, "x",
                   "<= 4", oneHookRatio <= kOneHookRatio);
    // Each hook beyond the first: the most any one of them added, counted; the mean of the
    // seven, timed (a single step of a few nanoseconds is inside the timer's noise).
    double mostInstructions = 0;
    for (int hooks = 2; hooks <= kMostHooks; ++hooks) {
        mostInstructions =
            std::max(mostInstructions, passInstructions[hooks] - passInstructions[hooks - 1]);
    }
    const double perHookNs = (passNs[kMostHooks] - passNs[1]) / (kMostHooks - 1);
    const double perStepNs = (floorNs[kMostHooks] - floorNs[1]) / (kMostHooks - 1);
    results.Info(item, "time per hook beyond the first, mean of 2 to 8 hooks", perHookNs, "ns");
    results.Info(item, "  floor: time per step beyond the first", perStepNs, "ns");
    const double mostHooksRatio = passNs[kMostHooks] / floorNs[kMostHooks];
    results.Budget(item, "time per pass, 8 hooks / floor of 8 steps, same rounds", mostHooksRatio,
                   "x", "<= 8", mostHooksRatio <= kMostHooksRatio);
    // Reported, not budgeted: the plugin attaches one hook, and a further one is another
    // plugin's, a few nanoseconds a frame.
    results.Info(item, "instructions per hook beyond the first, most of 2 to 8 hooks",
                 mostInstructions, "instr");
    if (!buffer.restored()) results.Error("removing the last hook did not restore the site");
    if (floorRuns[kFloorSteps - 1] == 0) results.Error("the floor's last step never ran");
}

}  // namespace bench
