#pragma once

// The performance counter read in line. The host's frame stamps itself with it: there a call
// of our own around the system's would cost about as much as the read. It brings in
// <windows.h>, so only .cpp files include it; the rest of the plugin calls CounterTicks().
#include <windows.h>

#include <cstdint>

inline std::int64_t ReadCounter() {
    LARGE_INTEGER value;
    ::QueryPerformanceCounter(&value);
    return value.QuadPart;
}
