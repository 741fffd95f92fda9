#pragma once

#include <cstdint>

// The worker's monotonic clock: the system's performance counter, scaled to nanoseconds. The
// host's frames are stamped on the same counter, in its own ticks, so that the frame handler
// makes one read and no division.

// One read of the counter.
std::int64_t CounterTicks();
// The counter's ticks in nanoseconds.
std::int64_t TicksToNanos(std::int64_t ticks);
// The first tick whose time is at or after `nanos`; the counter's end where that lies beyond it.
std::int64_t TicksAtOrAfter(std::int64_t nanos);

inline std::int64_t SteadyNowNanos() {
    return TicksToNanos(CounterTicks());
}
