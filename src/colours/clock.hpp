#pragma once

#include <cstdint>

// The plugin's one clock: the system's performance counter in nanoseconds since the system
// started, on 64 bits (they last for centuries), so that two readings compare as they stand.
// The frame handler reads it once a frame; the worker's pause and schedule run on it.
std::int64_t SteadyNowNanos();
