#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// The worker's pace in the simulated host: with frames much faster than the delay, colour steps
// come one pause apart, never sooner. The host stamps (on the performance counter, the clock
// the worker's pause runs on) when each hooked call begins and when it sees a change after
// the call. A pause starts only once the previous pass is done, so from the start of the call
// that made one step to the sight of the next at least the delay has passed, however late a
// loaded machine lets either stamp be taken.
namespace e2e {
namespace {

constexpr int kRunMs = 700;
constexpr long long kMicrosPerMilli = 1000;
// Above the delay a step may be late by the sleep's granularity and the wait for the next
// frame; only the average is held to this, since single steps can be late under load.
constexpr long long kAverageLatenessLimitMicros = 15 * kMicrosPerMilli;

TEST(WorkerPaceEndToEnd, ColourStepsComeNoSoonerThanTheDelay) {
    const int delays[] = {40, 55};
    std::vector<std::unique_ptr<HostScenario>> scenarios;
    std::vector<const HostScenario*> list;
    for (int delayMs : delays) {
        scenarios.push_back(std::make_unique<HostScenario>());
        scenarios.back()->Ini(EnabledIni(delayMs)).Slots("L").IntervalMs(1).DurationMs(kRunMs);
        list.push_back(scenarios.back().get());
    }
    const std::vector<HostRun> runs = RunAll(list);

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const long long delayMicros = delays[i] * kMicrosPerMilli;
        SCOPED_TRACE("DELAY=" + std::to_string(delays[i]));
        const HostReport& report = runs[i].report;
        ASSERT_TRUE(report.ended);
        const auto changes = report.ChangesOfSlot(0);
        // Frames come every millisecond or so, many to each step.
        ASSERT_GT(report.Total("frames"), 3 * static_cast<long long>(changes.size()));
        ASSERT_GE(changes.size(), 8u);
        for (std::size_t k = 1; k < changes.size(); ++k) {
            EXPECT_TRUE(changes[k].insideHookedCall);
            EXPECT_EQ(changes[k].colours[0], changes[k - 1].colours[0] + 1) << "step " << k;
            const long long interval = changes[k].micros - changes[k - 1].callStartMicros;
            EXPECT_GE(interval, delayMicros) << "step " << k << " came early";
        }
        const long long average = (changes.back().micros - changes.front().micros) /
                                  static_cast<long long>(changes.size() - 1);
        EXPECT_LE(average, delayMicros + kAverageLatenessLimitMicros);
    }
}

}  // namespace
}  // namespace e2e
