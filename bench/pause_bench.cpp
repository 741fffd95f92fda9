#include <windows.h>

#include <vector>

#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "src/pass_schedule.hpp"
#include "src/pause.hpp"
#include "src/performance_counter.hpp"

namespace bench {
namespace {

// The sleep the worker uses; its clock is SteadyNowNanos.
void SystemSleep(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

}  // namespace

void RunPauseBench(Results& results) {
    const char* const item = "4 pause";
    struct Case {
        std::int32_t delayMs;
        int samples;
    };
    int early = 0;
    int samples = 0;
    double medianOvershootAt10 = 0;
    for (const Case pauseCase : {Case{1, 40}, Case{10, 20}, Case{250, 4}}) {
        std::vector<double> actualMs;
        for (int sample = 0; sample < pauseCase.samples; ++sample) {
            // The worker's pause after a pass that came back at `start`.
            const std::int64_t start = SteadyNowNanos();
            PassSchedule schedule(start);
            schedule.Advance(pauseCase.delayMs, start, 0);
            PauseUntil(schedule.due(), SteadyNowNanos, SystemSleep);
            const std::int64_t took = SteadyNowNanos() - start;
            if (took < static_cast<std::int64_t>(pauseCase.delayMs) * 1000000) ++early;
            actualMs.push_back(static_cast<double>(took) / 1e6);
        }
        samples += pauseCase.samples;
        std::sort(actualMs.begin(), actualMs.end());
        const double median = Median(actualMs);
        const std::string label = "delayMs " + std::to_string(pauseCase.delayMs) + " (" +
                                  std::to_string(pauseCase.samples) + " pauses): ";
        results.Info(item, label + "min", actualMs.front(), "ms");
        results.Info(item, label + "median", median, "ms");
        results.Info(item, label + "max", actualMs.back(), "ms");
        if (pauseCase.delayMs == 10) medianOvershootAt10 = median - 10;
    }
    results.Budget(item, "pauses shorter than asked, of " + std::to_string(samples), early,
                   "pauses", "0", early == 0);
    results.Budget(item, "median overshoot at delayMs 10", medianOvershootAt10, "ms", "< 0.5",
                   medianOvershootAt10 < 0.5);
}

}  // namespace bench
