/*
 * Scales the system's performance counter to nanoseconds, with its frequency asked for once, at
 * the first call.
 */
#include "src/colours/clock.hpp"

#include <windows.h>

std::int64_t SteadyNowNanos() {
    constexpr std::int64_t kNanosPerSecond = 1000000000;
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        // At least 1, because the return below divides by it.
        return value.QuadPart > 0 ? value.QuadPart : 1;
    }();
    LARGE_INTEGER ticks;
    ::QueryPerformanceCounter(&ticks);
    // In two parts, so that no product leaves 64 bits.
    return ticks.QuadPart / frequency * kNanosPerSecond +
           ticks.QuadPart % frequency * kNanosPerSecond / frequency;
}
