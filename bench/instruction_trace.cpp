#include "bench/instruction_trace.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

constexpr DWORD kStartTrace = 0xE0C0FFEE;  // an application exception code of our own
constexpr DWORD kTrapFlag = 0x100;

// Where a trace's instructions went: their addresses, kept for CHROMYX_TRACE_FOLDER.
constexpr std::uint32_t kMostAddresses = 4096;

struct TraceState {
    bool tracing = false;
    bool counting = false;
    CodeRange counted;
    CodeRanges excluded;
    InstructionCount count;
    std::uintptr_t addresses[kMostAddresses] = {};
};
TraceState state;  // one trace at a time, on the thread that asked for it

// The counted stretch starts at the first instruction of TraceBegin and ends before TraceEnd.
__attribute__((noinline)) void TraceBegin() {
    asm volatile("");
}
__attribute__((noinline)) void TraceEnd() {
    asm volatile("");
}

LONG CALLBACK StepHandler(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    CONTEXT* const context = info->ContextRecord;
    if (code == kStartTrace) {
        state.tracing = true;
        context->EFlags |= kTrapFlag;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (code != EXCEPTION_SINGLE_STEP || !state.tracing) return EXCEPTION_CONTINUE_SEARCH;
    const std::uintptr_t at = context->Eip;
    if (at == reinterpret_cast<std::uintptr_t>(&TraceEnd)) {
        state.tracing = false;
        state.counting = false;
        context->EFlags &= ~kTrapFlag;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (at == reinterpret_cast<std::uintptr_t>(&TraceBegin)) state.counting = true;
    if (state.counting) {
        if (state.count.total < kMostAddresses) state.addresses[state.count.total] = at;
        ++state.count.total;
        if (state.counted.Holds(at)) ++state.count.inRange;
        for (const CodeRange& range : state.excluded) {
            if (range.Holds(at)) ++state.count.excluded;
        }
    }
    context->EFlags |= kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// With CHROMYX_TRACE_FOLDER set, each trace writes the address of every instruction it counted,
// one a line, to trace<N>.txt there: map them with the linker map or addr2line to see where a
// frame's instructions go.
void WriteAddresses() {
    static int traces = 0;
    const char* const folder = std::getenv("CHROMYX_TRACE_FOLDER");
    if (folder == nullptr) return;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s\\trace%d.txt", folder, traces++);
    FILE* const file = std::fopen(name, "w");
    if (file == nullptr) return;
    const std::uint32_t kept =
        state.count.total < kMostAddresses ? state.count.total : kMostAddresses;
    for (std::uint32_t i = 0; i < kept; ++i) {
        std::fprintf(file, "%08lx\n", static_cast<unsigned long>(state.addresses[i]));
    }
    std::fclose(file);
}

}  // namespace

InstructionCount CountInstructions(const std::function<void()>& body, CodeRange counted,
                                   const CodeRanges& excluded) {
    // Every instruction of the harness itself is counted alike in every trace, so that one
    // trace less another is the difference of the bodies: measure the harness once.
    state = TraceState{};
    state.counted = counted;
    state.excluded = excluded;
    void* const handler = AddVectoredExceptionHandler(1, &StepHandler);
    if (handler == nullptr) return {};
    RaiseException(kStartTrace, 0, 0, nullptr);
    TraceBegin();
    body();
    TraceEnd();
    RemoveVectoredExceptionHandler(handler);
    WriteAddresses();
    InstructionCount count = state.count;
    count.taken = count.total != 0;
    return count;
}

InstructionCount SteadyInstructionCount(const std::function<void()>& body, CodeRange counted,
                                        const CodeRanges& excluded, int runs) {
    const InstructionCount first = CountInstructions(body, counted, excluded);
    for (int run = 1; run < runs; ++run) {
        const InstructionCount again = CountInstructions(body, counted, excluded);
        if (again.total != first.total || again.inRange != first.inRange ||
            again.excluded != first.excluded) {
            return {};
        }
    }
    return first;
}

}  // namespace bench
