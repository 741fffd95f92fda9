#pragma once

#include <cstdint>

// The worker's pause: a relative sleep on a monotonic nanosecond clock that never ends before
// the delay has passed, whatever the granularity of the sleep, made of sleeps of at most a day.
// `now` returns the clock in nanoseconds; `sleepMs` sleeps whole milliseconds.
template <class Now, class SleepMs>
void PauseFor(std::int32_t delayMs, Now&& now, SleepMs&& sleepMs) {
    constexpr std::int64_t kClockMax = INT64_MAX;
    constexpr std::int64_t kNanosPerMilli = 1000000;
    constexpr std::int64_t kOneDayNanos = 86400000000000LL;
    constexpr std::uint32_t kOneDayMillis = 86400000;

    const std::int64_t count = delayMs;
    const std::int64_t start = now();
    std::int64_t deadline = start;
    if (count > 0) {
        const std::int64_t span = count * kNanosPerMilli;
        deadline = start < kClockMax - span ? start + span : kClockMax;
    }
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
