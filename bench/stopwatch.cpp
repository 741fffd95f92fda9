/*
 * Turns performance counter readings into nanoseconds and takes the median of samples.
 */
#include "bench/stopwatch.hpp"

#include <windows.h>

namespace bench {

std::int64_t NowNs() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split so that the product cannot overflow for any uptime.
    const std::int64_t seconds = now.QuadPart / frequency;
    const std::int64_t rest = now.QuadPart % frequency;
    // At a frequency of 10,000,000, a count of 25,000,003 gives 2 seconds and rest 5,000,003:
    // 2,500,000,300 ns.
    return seconds * 1000000000LL + rest * 1000000000LL / frequency;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For 1, 2, 4, 9 middle is 2, giving (2 + 4) / 2 = 3.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench
