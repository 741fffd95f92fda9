#include <gtest/gtest.h>

#include <algorithm>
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
    std::vector<HostScenario> scenarios(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PaceCase& c = cases[i];
        scenarios[i]
            .Ini(EnabledIni(c.delayMs))
            .Slots("L")
            .IntervalMs(c.intervalMs)
            .SteadyFrames()
            .DurationMs(runMs);
        if (c.stallFrame >= 0) scenarios[i].StallAt(c.stallFrame, c.stallMs);
    }
    return RunAll(scenarios);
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
// before it. Either way the next pass is due one delay after that due time. The first sighting
// has no step into it to tell: it may have come as late as the schedule lets a pass be and keep
// its phase, a frame and a half.
long long MostLateness(const std::vector<ColourChange>& changes, std::size_t k, const PaceCase& c) {
    const auto gapBefore = [&](std::size_t i) {
        return std::max(c.intervalMs * kMicrosPerMilli,
                        changes[i].callStartMicros - changes[i].previousCallStartMicros);
    };
    long long lateness = gapBefore(k);
    if (k > 0) {
        const long long stepIn = changes[k].callStartMicros - changes[k - 1].callStartMicros;
        lateness = std::max(lateness, stepIn - c.delayMs * kMicrosPerMilli + gapBefore(k - 1));
    } else {
        lateness = std::max(lateness, c.intervalMs * kMicrosPerMilli * 3 / 2);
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
        // A pass that came back more than about a frame and a half late is a hitch: the
        // schedule times the next pass from its return. So the step into it is long by the
        // lateness, and the step after it waits for its frame anew instead of keeping the old
        // phase. On a loaded machine the worker itself wakes late now and then; both steps say
        // nothing of the pace and stay out of the mean. A step that drifts (timed from each
        // return) is long by less than a frame, so it stays in and shows.
        const double hitchAbove = wanted + 1.5 * framePeriod;
        double paced = 0;
        std::size_t pacedSteps = 0;
        bool afterHitch = false;
        for (std::size_t k = 1; k < changes.size(); ++k) {
            const auto step =
                static_cast<double>(changes[k].callStartMicros - changes[k - 1].callStartMicros);
            const bool hitch = step > hitchAbove;
            if (!hitch && !afterHitch) {
                paced += step;
                ++pacedSteps;
            }
            afterHitch = hitch;
        }
        ASSERT_GE(2 * pacedSteps, changes.size() - 1) << "most steps were hitches";
        const double mean = paced / static_cast<double>(pacedSteps);
        RecordProperty(
            "mean_step_us_" + std::to_string(c.intervalMs) + "_" + std::to_string(c.delayMs),
            std::to_string(static_cast<long long>(mean)));
        // A hitch the step lengths cannot show (a pass late by a frame and a half after one
        // late by most of a frame) still costs the next step one wait for its frame. On a
        // loaded machine these add up to a few percent of a frame on the mean; a schedule that
        // drifts adds half a frame or more to every step, far beyond an eighth.
        const double tolerance = std::max(kMeanTolerance * wanted, framePeriod / 8);
        EXPECT_NEAR(mean, wanted, tolerance)
            << "mean frame period " << framePeriod << " us over " << changes.size() << " steps";
    }
}

// A hitch of the host shorter than the delay must not leave a short step behind it. One long
// stall first anchors the worker's phase at the frame after it; then a stall of the length
// under test every 16 frames (256 ms at 16 ms frames, a little more than the delay), so that
// each stall begins shortly before a pass is due and holds that pass up.
TEST(WorkerPaceEndToEnd, AShortHitchGivesNoShortStep) {
    constexpr int kIntervalMs = 16;
    constexpr int kDelayMs = 250;
    constexpr int kAnchorFrame = 30;
    constexpr int kAnchorMs = 1000;
    constexpr int kStallEvery = 16;
    constexpr int kStalls = 12;
    const std::vector<int> stallLengths = {100, 200, 240};

    std::vector<HostScenario> scenarios(stallLengths.size());
    for (std::size_t i = 0; i < stallLengths.size(); ++i) {
        HostScenario& scenario = scenarios[i];
        scenario.Ini(EnabledIni(kDelayMs))
            .Slots("L")
            .IntervalMs(kIntervalMs)
            .SteadyFrames()
            .Frames(kAnchorFrame + kStallEvery * (kStalls + 2))
            .StallAt(kAnchorFrame, kAnchorMs);
        for (int k = 1; k <= kStalls; ++k)
            scenario.StallAt(kAnchorFrame + k * kStallEvery, stallLengths[i]);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);

    const long long delay = kDelayMs * kMicrosPerMilli;
    const long long frame = kIntervalMs * kMicrosPerMilli;
    for (std::size_t i = 0; i < stallLengths.size(); ++i) {
        const PaceCase c{kIntervalMs, kDelayMs};
        SCOPED_TRACE(std::to_string(stallLengths[i]) + " ms stalls, " + Describe(c));
        const HostReport& report = runs[i].report;
        ASSERT_TRUE(report.ended);
        const std::vector<ColourChange> changes = Steps(report);
        ASSERT_GE(changes.size(), static_cast<std::size_t>(kStalls));
        ExpectOnePassPerSightingNoneEarly(changes, c);

        // A sighting in the first frame after a stall shows a pass that the stall held up when
        // it came later than one delay after the sighting before it, by more than the frames
        // a pass may wait. The pass was due no later than one delay after the one before came
        // back, so on the host's own clock it came back at least that much late; a loaded
        // machine only makes the worker's due time later and this bound smaller.
        int heldUp = 0;
        for (std::size_t a = 1; a + 1 < changes.size(); ++a) {
            const int stalledFrame = changes[a].frame - 1;
            const bool afterAStall = stalledFrame > kAnchorFrame &&
                                     (stalledFrame - kAnchorFrame) % kStallEvery == 0 &&
                                     stalledFrame <= kAnchorFrame + kStalls * kStallEvery;
            if (!afterAStall) continue;
            const long long late = changes[a].callStartMicros - changes[a - 1].micros - delay;
            if (late <= 3 * frame) continue;
            ++heldUp;
            const long long step = changes[a + 1].micros - changes[a].callStartMicros;
            RecordProperty("step_after_stall_us_" + std::to_string(stallLengths[i]) + "_" +
                               std::to_string(heldUp),
                           std::to_string(step));
            EXPECT_GE(step, delay - frame) << "the step after the pass held up " << late / 1000
                                           << " ms by the stall after frame " << stalledFrame;
        }
        // Without a held-up pass this run showed nothing; the schedule above makes one at
        // every stall, so none at all is a fault of the host's pacing, not luck.
        EXPECT_GT(heldUp, 0) << "no stall held a pass up";
    }
}

}  // namespace
}  // namespace e2e
