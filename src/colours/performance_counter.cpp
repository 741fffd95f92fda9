/*
 * Converts between performance counter ticks and nanoseconds, both ways on one frequency that is
 * read at first use and then kept.
 */
#include "src/colours/performance_counter.hpp"

#include <windows.h>

#include <cstdint>

#include "src/colours/counter_read.hpp"

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

std::int64_t TicksPerSecond() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        return value.QuadPart > 0 ? value.QuadPart : 1;
    }();
    return frequency;
}

}  // namespace

std::int64_t CounterTicks() {
    return ReadCounter();
}

std::int64_t TicksToNanos(std::int64_t ticks) {
    // In two parts, so that no product leaves 64 bits.
    const std::int64_t frequency = TicksPerSecond();
    return ticks / frequency * kNanosPerSecond + ticks % frequency * kNanosPerSecond / frequency;
}

std::int64_t TicksAtOrAfter(std::int64_t nanos) {
    const std::int64_t frequency = TicksPerSecond();
    const std::int64_t seconds = nanos / kNanosPerSecond;
    // The spare second leaves room for the rounded-up part added below, so the sum stays within 64
    // bits.
    if (seconds >= INT64_MAX / frequency - 1) return INT64_MAX;
    // Rounds up: at 3 ticks a second, 1 ns gives tick 1, since tick 0 lies before it.
    return seconds * frequency +
           (nanos % kNanosPerSecond * frequency + kNanosPerSecond - 1) / kNanosPerSecond;
}
