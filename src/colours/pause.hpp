#pragma once

#include <cstdint>

constexpr std::int64_t kNanosPerMilli = 1000000;

// The worker's pause: sleeps on a monotonic nanosecond clock until a deadline, never ending
// before it whatever the granularity of the sleep, in sleeps of at most a day.
// `now` returns the clock in nanoseconds; `sleepMs` sleeps whole milliseconds.
template <class Now, class SleepMs>
void PauseUntil(std::int64_t deadline, Now&& now, SleepMs&& sleepMs) {
    constexpr std::int64_t kOneDayNanos = 86400000000000LL;
    constexpr std::uint32_t kOneDayMillis = 86400000;
    for (;;) {
        const std::int64_t reading = now();
        if (deadline <= reading) return;
        const std::int64_t remainder = deadline - reading;
        if (remainder >= kOneDayNanos) {
            sleepMs(kOneDayMillis);
        } else {
            sleepMs(static_cast<std::uint32_t>((remainder + kNanosPerMilli - 1) / kNanosPerMilli));
        }
    }
}

// `span` nanoseconds after `start`, or the clock's end if that lies beyond it.
constexpr std::int64_t DeadlineAfter(std::int64_t start, std::int64_t span) {
    return start < INT64_MAX - span ? start + span : INT64_MAX;
}
