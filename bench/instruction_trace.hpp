#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Counts the instructions one call executes on this thread, by single-stepping it with the
// processor's trap flag: repeatable, whatever else the machine is doing.
namespace bench {

struct InstructionCount {
    bool taken = false;
    std::uint32_t total = 0;     // every instruction the call executed
    std::uint32_t inRange = 0;   // of those, the ones inside the range given
    std::uint32_t excluded = 0;  // of those, the ones inside an excluded range (stubs)
};

struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;  // one past the last byte
    bool Holds(std::uintptr_t address) const { return address >= begin && address < end; }
};

using CodeRanges = std::vector<CodeRange>;

// Runs `body` once under single-stepping. `counted` and `excluded` only sort the count.
InstructionCount CountInstructions(const std::function<void()>& body, CodeRange counted,
                                   const CodeRanges& excluded);

// The same call counted `runs` times: the count, taken only when every run agreed.
InstructionCount SteadyInstructionCount(const std::function<void()>& body, CodeRange counted,
                                        const CodeRanges& excluded, int runs = 3);

}  // namespace bench
