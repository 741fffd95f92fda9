#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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
            .FrameTimes()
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

// The schedule's rule, replayed on the host's own frame times: the plugin stamps each frame
// somewhere inside its hooked call, so a stamp is known to lie between the call's start and
// end, and a due time to lie in an interval. Each candidate is one way the rule can have gone;
// a pass is explained when it came in the first frame after the pass before whose stamp can
// be at or after a candidate's due time. The first pass is the anchor: the host's frames may
// not have begun when it was asked for, so the next one is due one delay after its frame.
class PaceReplay {
  public:
    PaceReplay(const std::vector<FrameTime>& frames, long long delayMicros)
        : frames_(frames), delay_(delayMicros) {}

    // Replays the passes shown at `passFrames`; false, with the reason, at the first that no
    // candidate explains.
    bool Explain(const std::vector<int>& passFrames, std::string& why) {
        if (passFrames.empty()) return true;
        const FrameTime& first = frames_.at(passFrames[0]);
        candidates_ = {Next({first.callStartMicros, first.callEndMicros}, false)};
        for (std::size_t k = 1; k < passFrames.size(); ++k) {
            const int previous = passFrames[k - 1];
            const int frame = passFrames[k];
            std::vector<Interval> next;
            for (const Interval& due : candidates_) Follow(due, previous, frame, next);
            if (next.empty()) {
                why = "pass " + std::to_string(k) + " in frame " + std::to_string(frame) +
                      " (the one before in frame " + std::to_string(previous) +
                      ") is not the first frame at or after any due time the schedule allows: " +
                      Describe(candidates_) + "; that frame's call ran " +
                      Describe(
                          {{frames_.at(frame).callStartMicros, frames_.at(frame).callEndMicros}}) +
                      ", the one before's " +
                      Describe({{frames_.at(frame - 1).callStartMicros,
                                 frames_.at(frame - 1).callEndMicros}});
                return false;
            }
            candidates_ = Merged(next);
        }
        return true;
    }
    // Passes that may have come more than a frame and a half late: the host's frames were.
    long long hostHitches() const { return hostHitches_; }

  private:
    struct Interval {
        long long lo;
        long long hi;
    };

    // The due time of the pass after one that ran with its stamp in `stamp`: a delay after the
    // due time (`kept`) or after the stamp.
    Interval Next(Interval stamp, bool kept, Interval due = {0, 0}) const {
        if (delay_ <= 0) return stamp;
        return kept ? Interval{due.lo + delay_, due.hi + delay_}
                    : Interval{stamp.lo + delay_, stamp.hi + delay_};
    }

    // The plugin's frame period after the pass in `frame`: the lower median of the last eight
    // gaps between stamps, read once the pass is back (by then perhaps one frame later), each
    // gap known to within the calls' length.
    Interval Period(int frame) const {
        Interval period{LLONG_MAX, 0};
        long long spread = 0;
        for (int last = frame; last <= frame + 1 && last < static_cast<int>(frames_.size());
             ++last) {
            std::vector<long long> gaps;
            for (int f = std::max(1, last - 7); f <= last; ++f) {
                gaps.push_back(frames_[f].callStartMicros - frames_[f - 1].callStartMicros);
                spread = std::max(spread, frames_[f].callEndMicros - frames_[f].callStartMicros);
            }
            if (gaps.empty()) continue;
            std::sort(gaps.begin(), gaps.end());
            const long long median = gaps[(gaps.size() - 1) / 2];
            period.lo = std::min(period.lo, median);
            period.hi = std::max(period.hi, median);
        }
        return {period.lo - spread, period.hi + spread};
    }

    // Whether the pass due in `due` can have run in `frame`, the first frame after
    // `previous` stamped at or after its due time; if so, the due times of the pass after it.
    void Follow(Interval due, int previous, int frame, std::vector<Interval>& next) {
        const FrameTime& at = frames_.at(frame);
        // Its frame's stamp can be at or after the due time...
        if (at.callEndMicros < due.lo) return;
        // ...and the frame before, if the pass could have run there, before it.
        if (frame - 1 > previous && frames_.at(frame - 1).callStartMicros >= due.hi) return;
        Interval narrowed = due;
        if (frame - 1 > previous) {
            narrowed.lo = std::max(narrowed.lo, frames_[frame - 1].callStartMicros + 1);
        }
        narrowed.hi = std::min(narrowed.hi, at.callEndMicros);
        if (narrowed.lo > narrowed.hi) return;
        const Interval stamp{std::max(at.callStartMicros, narrowed.lo), at.callEndMicros};
        if (delay_ <= 0) {
            next.push_back(stamp);
            return;
        }
        // Timed from the due time where the pass was back within a frame and a half and the
        // next due time is still ahead; from its stamp otherwise.
        const Interval period = Period(frame);
        const long long lateLo = std::max(0LL, stamp.lo - narrowed.hi);
        const long long lateHi = stamp.hi - narrowed.lo;
        const bool canKeep = lateLo <= period.hi + period.hi / 2 && narrowed.hi + delay_ > stamp.lo;
        const bool canReset =
            lateHi > period.lo + period.lo / 2 || narrowed.lo + delay_ <= stamp.hi;
        if (canKeep) next.push_back(Next(stamp, true, narrowed));
        if (canReset) next.push_back(Next(stamp, false));
        if (lateHi > period.lo + period.lo / 2) ++hostHitches_;
    }

    static std::vector<Interval> Merged(std::vector<Interval> intervals) {
        std::sort(intervals.begin(), intervals.end(),
                  [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
        std::vector<Interval> merged;
        for (const Interval& interval : intervals) {
            if (!merged.empty() && interval.lo <= merged.back().hi + 1) {
                merged.back().hi = std::max(merged.back().hi, interval.hi);
            } else {
                merged.push_back(interval);
            }
        }
        return merged;
    }

    static std::string Describe(const std::vector<Interval>& intervals) {
        std::string text;
        for (const Interval& interval : intervals) {
            text += "[" + std::to_string(interval.lo) + ", " + std::to_string(interval.hi) + "] ";
        }
        return text + "us";
    }

    const std::vector<FrameTime>& frames_;
    long long delay_;
    std::vector<Interval> candidates_;
    long long hostHitches_ = 0;
};

// The frames that showed slot 0's colour steps, checking that each is the next colour.
std::vector<int> PassFrames(const HostReport& report) {
    std::vector<int> frames;
    const std::vector<ColourChange> changes = report.ChangesOfSlot(0);
    for (std::size_t k = 0; k < changes.size(); ++k) {
        EXPECT_TRUE(changes[k].insideHookedCall) << "step " << k;
        if (k > 0) {
            EXPECT_EQ(changes[k].colours[0], NextColour(changes[k - 1].colours[0])) << "step " << k;
            EXPECT_GT(changes[k].frame, changes[k - 1].frame) << "two passes in one frame";
        }
        frames.push_back(changes[k].frame);
    }
    return frames;
}

// From the very first step, at each frame rate and delay: every pass comes in the first frame
// at or after its due time (so within one frame of it, and never early), the schedule keeps
// its phase (no drift), and after a stall it resumes without a burst. The host's own frame
// times judge it, so a loaded machine that makes the host's frames late changes what is due,
// not the verdict.
TEST(WorkerPaceEndToEnd, EveryStepComesInTheFirstFrameAtOrAfterItsDueTime) {
    std::vector<PaceCase> cases;
    for (int intervalMs : {7, 16, 33, 100}) {
        for (int delayMs : {0, 1, 50, 250, 1000}) cases.push_back({intervalMs, delayMs});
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
        ASSERT_EQ(report.frameTimes.size(), static_cast<std::size_t>(report.Total("frames")));
        const std::vector<int> passes = PassFrames(report);
        ASSERT_GE(passes.size(), 7u);
        PaceReplay replay(report.frameTimes, c.delayMs * kMicrosPerMilli);
        std::string why;
        EXPECT_TRUE(replay.Explain(passes, why)) << why;

        const auto callStart = [&](int frame) {
            return static_cast<double>(report.frameTimes[frame].callStartMicros);
        };
        if (c.stallFrame >= 0) {
            // Across the stall: a reset, then one delay to the next pass, not a catch-up.
            std::size_t across = 0;
            while (across < passes.size() && passes[across] <= c.stallFrame) ++across;
            ASSERT_GT(across, 0u);
            ASSERT_LT(across + 1, passes.size());
            EXPECT_GE(callStart(passes[across + 1]) - callStart(passes[across]),
                      c.delayMs * kMicrosPerMilli - c.intervalMs * kMicrosPerMilli);
            continue;
        }

        // The mean step over the whole run: the delay, or the host's frame period where its
        // frames are slower. Frames quantise only the first and the last pass, by at most a
        // frame each, and the stamps inside the calls by the calls' length.
        const std::size_t steps = passes.size() - 1;
        const double span = callStart(passes.back()) - callStart(passes.front());
        const double mean = span / static_cast<double>(steps);
        const double framePeriod = span / static_cast<double>(passes.back() - passes.front());
        const double wanted = c.delayMs * kMicrosPerMilli >= c.intervalMs * kMicrosPerMilli
                                  ? c.delayMs * static_cast<double>(kMicrosPerMilli)
                                  : framePeriod;
        double mostGap = 0;
        for (int f = passes.front() + 1; f <= passes.back(); ++f) {
            mostGap = std::max(mostGap, callStart(f) - callStart(f - 1));
        }
        RecordProperty(
            "mean_step_us_" + std::to_string(c.intervalMs) + "_" + std::to_string(c.delayMs),
            std::to_string(static_cast<long long>(mean)));
        // A host frame more than a frame and a half late restarts the phase by design (the
        // replay above checks that it did so rightly); that lengthens the mean, so the mean
        // is judged only on runs whose host kept its frames.
        if (replay.hostHitches() > 0) continue;
        EXPECT_NEAR(mean, wanted, 0.01 * wanted + mostGap / static_cast<double>(steps))
            << steps << " steps, mean frame period " << framePeriod << " us";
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
