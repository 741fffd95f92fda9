#include "bench/instruction_trace.hpp"

#include <windows.h>

namespace bench {
namespace {

constexpr DWORD kStartTrace = 0xE0C0FFEE;  // an application exception code of our own
constexpr DWORD kTrapFlag = 0x100;

struct TraceState {
    bool tracing = false;
    bool counting = false;
    CodeRange counted;
    CodeRanges excluded;
    InstructionCount count;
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
        ++state.count.total;
        if (state.counted.Holds(at)) ++state.count.inRange;
        for (const CodeRange& range : state.excluded) {
            if (range.Holds(at)) ++state.count.excluded;
        }
    }
    context->EFlags |= kTrapFlag;
    return EXCEPTION_CONTINUE_EXECUTION;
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
