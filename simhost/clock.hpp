/*
 * Turns performance counter ticks into microseconds since a start that the first call fixes and
 * later calls share.
 */
#pragma once

#include <windows.h>

#include <cstdint>

namespace simhost {

// Microseconds on the performance counter since the first call.
inline std::int64_t NowMicros() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value;
    }();
    static const LARGE_INTEGER start = [] {
        LARGE_INTEGER value;
        QueryPerformanceCounter(&value);
        return value;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Multiplied first, as dividing first would drop everything below a second: 25 ticks at 10 MHz
    // give 2.
    return (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
}

}  // namespace simhost
