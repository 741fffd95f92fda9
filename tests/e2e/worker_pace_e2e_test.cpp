#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// The worker's pace in the simulated host, at several frame rates. The host keeps a steady
// frame schedule and stamps, on the performance counter (the clock of the worker's pause),
// when each hooked call began and when it saw a change after the call. A step shows at the
// first frame after its pass was due, so single steps are quantised to frames; their mean
// keeps the delay, or the frame period where frames are slower than the delay.
//
// "Frame interval" below is what the host really did: the measured mean frame period for the
// mean, and the actual gap before the frame that showed a step for how early the next one may
// come (a step follows the previous sighting sooner than the delay by as much as that
// sighting waited for its frame).
namespace e2e {
namespace {

constexpr long long kMicrosPerMilli = 1000;
// Long enough that where the first and last sightings fall within their frames moves the
// mean by at most 1.3% at 100 ms frames and a 250 ms delay, the coarsest case.
constexpr int kRunMs = 8000;
constexpr double kMeanTolerance = 0.02;

struct PaceCase {
    int intervalMs;
    int delayMs;
    int stallFrame = -1;  // -1: no stall
    int stallMs = 0;
};

std::string Describe(const PaceCase& c) {
    std::string text =
        std::to_string(c.intervalMs) + " ms frames, DELAY=" + std::to_string(c.delayMs);
    if (c.stallFrame >= 0) {
        text +=
            ", " + std::to_string(c.stallMs) + " ms stall at frame " + std::to_string(c.stallFrame);
    }
    return text;
}

std::vector<HostRun> RunCases(const std::vector<PaceCase>& cases, int runMs) {
    std::vector<std::unique_ptr<HostScenario>> scenarios;
    std::vector<const HostScenario*> list;
    for (const PaceCase& c : cases) {
        scenarios.push_back(std::make_unique<HostScenario>());
        HostScenario& scenario = *scenarios.back();
        scenario.Ini(EnabledIni(c.delayMs))
            .Slots("L")
            .IntervalMs(c.intervalMs)
            .SteadyFrames()
            .DurationMs(runMs);
        if (c.stallFrame >= 0) scenario.StallAt(c.stallFrame, c.stallMs);
        list.push_back(&scenario);
    }
    return RunAll(list);
}

// The colour steps that slot 0 showed, from the second on: the first answers a request made
// while the host was still loading the plugin.
std::vector<ColourChange> Steps(const HostReport& report) {
    std::vector<ColourChange> changes = report.ChangesOfSlot(0);
    if (!changes.empty()) changes.erase(changes.begin());
    return changes;
}

// How long after its due time a sighting can have come: the wait for its frame, which the
// host's gap before that frame bounds, or, where the worker itself woke late (a loaded
// machine), what the step into it took beyond the delay plus the gap before the sighting
// before it. Either way the next pass is due one delay after that due time.
long long MostLateness(const std::vector<ColourChange>& changes, std::size_t k, const PaceCase& c) {
    const auto gapBefore = [&](std::size_t i) {
        return std::max(c.intervalMs * kMicrosPerMilli,
                        changes[i].callStartMicros - changes[i].previousCallStartMicros);
    };
    long long lateness = gapBefore(k);
    if (k > 0) {
        const long long stepIn = changes[k].callStartMicros - changes[k - 1].callStartMicros;
        lateness = std::max(lateness, stepIn - c.delayMs * kMicrosPerMilli + gapBefore(k - 1));
    }
    return lateness;
}

// Each sighting shows one pass more than the one before (so never two passes in one frame),
// made inside the hooked call, and comes no sooner after the previous one's frame began than
// the delay minus the time that sighting can have waited after its due time.
void ExpectOnePassPerSightingNoneEarly(const std::vector<ColourChange>& changes,
                                       const PaceCase& c) {
    const long long delay = c.delayMs * kMicrosPerMilli;
    for (std::size_t k = 1; k < changes.size(); ++k) {
        const ColourChange& previous = changes[k - 1];
        const ColourChange& change = changes[k];
        EXPECT_TRUE(change.insideHookedCall) << "step " << k;
        EXPECT_EQ(change.colours[0], NextColour(previous.colours[0])) << "step " << k;
        EXPECT_GE(change.micros - previous.callStartMicros, delay - MostLateness(changes, k - 1, c))
            << "step " << k << " came early";
    }
}

TEST(WorkerPaceEndToEnd, MeanStepKeepsTheDelayOrTheFramePeriod) {
    std::vector<PaceCase> cases;
    for (int intervalMs : {16, 33, 100}) {
        for (int delayMs : {50, 250}) cases.push_back({intervalMs, delayMs});
    }
    // Run beside the others: the same wall time.
    const PaceCase stall{16, 250, 60, 2000};
    cases.push_back(stall);
    const std::vector<HostRun> runs = RunCases(cases, kRunMs);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PaceCase& c = cases[i];
        SCOPED_TRACE(Describe(c));
        const HostReport& report = runs[i].report;
        ASSERT_TRUE(report.ended);
        const std::vector<ColourChange> changes = Steps(report);
        ASSERT_GE(changes.size(), 20u);
        ExpectOnePassPerSightingNoneEarly(changes, c);

        if (c.stallFrame >= 0) {
            // After the stall: no burst of catch-up passes (checked above), the normal pace.
            std::size_t across = 0;
            while (across < changes.size() && changes[across].frame <= c.stallFrame) ++across;
            ASSERT_GT(across, 0u);
            ASSERT_LT(across + 3, changes.size());
            EXPECT_GE(changes[across].micros - changes[across - 1].micros,
                      c.stallMs * kMicrosPerMilli);
            // The pass after it is timed from its return: a whole delay, not a catch-up.
            EXPECT_GE(changes[across + 1].micros - changes[across].callStartMicros,
                      c.delayMs * kMicrosPerMilli);
            continue;
        }

        const double framePeriod = static_cast<double>(report.Total("elapsed_us")) /
                                   static_cast<double>(report.Total("frames"));
        const double wanted =
            std::max(c.delayMs * static_cast<double>(kMicrosPerMilli), framePeriod);
        const double mean =
            static_cast<double>(changes.back().callStartMicros - changes.front().callStartMicros) /
            static_cast<double>(changes.size() - 1);
        RecordProperty(
            "mean_step_us_" + std::to_string(c.intervalMs) + "_" + std::to_string(c.delayMs),
            std::to_string(static_cast<long long>(mean)));
        EXPECT_NEAR(mean, wanted, kMeanTolerance * wanted)
            << "mean frame period " << framePeriod << " us over " << changes.size() << " steps";
    }
}

}  // namespace
}  // namespace e2e
