#include <windows.h>

#include <vector>

#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "src/colours/pass_schedule.hpp"
#include "src/colours/pause.hpp"
#include "src/colours/clock.hpp"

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
    // The floor: the system's sleep of the same 10 ms alone, timed in the same run. The pause
    // may add to it only what its clock reads cost, not another sleep.
    std::vector<double> sleepMs;
    for (int sample = 0; sample < 20; ++sample) {
        const std::int64_t start = SteadyNowNanos();
        SystemSleep(10);
        sleepMs.push_back(static_cast<double>(SteadyNowNanos() - start) / 1e6);
    }
    const double floorAt10 = Median(sleepMs);
    results.Info(item, "median overshoot at delayMs 10", medianOvershootAt10, "ms");
    results.Info(item, "floor: Sleep(10) alone, median of 20", floorAt10, "ms");
    const double ratioAt10 = (10 + medianOvershootAt10) / floorAt10;
    results.Budget(item, "median pause at delayMs 10 / floor", ratioAt10, "x", "<= 1.05",
                   ratioAt10 <= 1.05);
}

}  // namespace bench
