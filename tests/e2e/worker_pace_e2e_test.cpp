#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// The worker's pace in the simulated host, at several frame rates. The host keeps a steady
// frame schedule and stamps, on the performance counter (the plugin's clock), when each hooked
// call began and ended, when it saw a change after the call, and when the worker began to
// wait once it had asked for its next pass. A step shows at the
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

// The hand-off's rule and the schedule, replayed on the host's own clock. The plugin reads the
// clock once inside each frame's hooked call, so a reading is known to lie between the call's
// start and end, and a due time to lie in an interval; each candidate is one way the schedule
// can have gone. The worker asks for each pass before it begins to wait (the host records when
// it did), so a request is known to be out when a frame's call began after that wait: such a
// frame, at or after the due time, must run the pass. A pass that came later than that frame is
// a fault; one that came after frames the worker had not yet asked in time for is late, which a
// loaded machine may cause, and is counted, not failed.
class PaceReplay {
  public:
    PaceReplay(const HostReport& report, long long delayMicros)
        : frames_(report.frameTimes), asked_(report.waitMicros), delay_(delayMicros) {}

    // Replays the passes shown at `passFrames`, the n-th answering the n-th wait; false, with
    // the reason, at the first that no candidate explains.
    bool Explain(const std::vector<int>& passFrames, std::string& why) {
        if (passFrames.empty()) return true;
        if (asked_.size() < passFrames.size() || asked_.size() > passFrames.size() + 1) {
            why = std::to_string(asked_.size()) + " waits recorded for " +
                  std::to_string(passFrames.size()) + " passes";
            return false;
        }
        // The first request is due when the worker began its cycle, once its start-up chores
        // were done: after the host started and before the worker asked for it.
        candidates_ = {{0, asked_[0]}};
        for (std::size_t k = 0; k < passFrames.size(); ++k) {
            const int previous = k == 0 ? -1 : passFrames[k - 1];
            const int frame = passFrames[k];
            std::vector<Interval> next;
            bool late = true;
            for (const Interval& due : candidates_) {
                Follow(due, previous, frame, asked_[k], next, late);
            }
            if (next.empty()) {
                why = "pass " + std::to_string(k) + " in frame " + std::to_string(frame) +
                      " (the one before in frame " + std::to_string(previous) + ", asked for at " +
                      std::to_string(asked_[k]) +
                      " us) is not the first frame at or after any due time the schedule " +
                      "allows that came after the request: " + Describe(candidates_) +
                      "; that frame's call ran " + Describe({Call(frame)}) +
                      (frame > 0 ? ", the one before's " + Describe({Call(frame - 1)}) : "");
                return false;
            }
            if (late && k > 0) ++lateSteps_;
            if (hitch_) ++resets_;
            hitch_ = false;
            candidates_ = Merged(next);
        }
        return true;
    }
    // Steps that came after a frame that would have run them had the worker asked in time.
    int lateSteps() const { return lateSteps_; }
    // Steps whose pass may have come more than a frame and a half late, so that the next was
    // timed from its frame: the host's frames (or the worker) were late.
    int resets() const { return resets_; }

  private:
    struct Interval {
        long long lo;
        long long hi;
    };

    Interval Call(int frame) const {
        return {frames_.at(frame).callStartMicros, frames_.at(frame).callEndMicros};
    }

    // The due time of the pass after one that ran with its reading in `stamp`: a delay after
    // the due time (`kept`) or after the reading.
    Interval Next(Interval stamp, Interval due, bool kept) const {
        if (delay_ <= 0) return stamp;
        return kept ? Interval{due.lo + delay_, due.hi + delay_}
                    : Interval{stamp.lo + delay_, stamp.hi + delay_};
    }

    // The frame period the plugin used for the pass in `frame`: its gap between the two
    // frames before, known to within the calls' length.
    Interval GapBefore(int frame) const {
        return {frames_.at(frame - 1).callStartMicros - frames_.at(frame - 2).callEndMicros,
                frames_.at(frame - 1).callEndMicros - frames_.at(frame - 2).callStartMicros};
    }

    // Whether the pass due in `due`, asked for at `asked`, can have run in `frame` after the
    // pass before ran in `previous`; if so, the due times of the pass after it, and whether
    // it came late.
    void Follow(Interval due, int previous, int frame, long long asked, std::vector<Interval>& next,
                bool& late) {
        const Interval at = Call(frame);
        // Never early: its frame's reading can be at or after the due time...
        if (at.hi < due.lo) return;
        Interval narrowed = due;
        bool cameLate = false;
        if (frame - 1 > previous) {
            const Interval before = Call(frame - 1);
            const bool askedBefore = asked < before.lo;
            // ...and the frame before, had it been due with the request out, would have run it.
            if (askedBefore && before.lo >= due.hi) return;
            if (askedBefore) narrowed.lo = std::max(narrowed.lo, before.lo + 1);
            cameLate = !askedBefore && before.hi >= due.lo;
        }
        narrowed.hi = std::min(narrowed.hi, at.hi);
        if (narrowed.lo > narrowed.hi) return;
        late = late && cameLate;
        const Interval stamp{std::max(at.lo, narrowed.lo), at.hi};
        if (delay_ <= 0) {
            next.push_back(stamp);
            return;
        }
        // Timed from the due time where the pass came within a frame and a half and the next
        // due time is still ahead; from its reading otherwise, and while the gap is not known.
        const long long lateLo = std::max(0LL, stamp.lo - narrowed.hi);
        const long long lateHi = stamp.hi - narrowed.lo;
        bool canKeep = false;
        bool hitch = true;
        if (frame >= 2) {
            const Interval gap = GapBefore(frame);
            canKeep = lateLo <= gap.hi + gap.hi / 2 && narrowed.hi + delay_ > stamp.lo;
            hitch = lateHi > gap.lo + gap.lo / 2;
        }
        const bool canReset = hitch || narrowed.lo + delay_ <= stamp.hi;
        if (canKeep) next.push_back(Next(stamp, narrowed, true));
        if (canReset) next.push_back(Next(stamp, narrowed, false));
        hitch_ = hitch_ || (hitch && previous > 0);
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
    const std::vector<long long>& asked_;
    long long delay_;
    std::vector<Interval> candidates_;
    int lateSteps_ = 0;
    int resets_ = 0;
    bool hitch_ = false;  // the step being replayed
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
// at or after its due time once the worker has asked for it (so never early), the schedule
// keeps its phase (no drift), and after a stall it resumes without a burst. The host's own
// clock judges it, so a loaded machine that makes the host's frames or the worker late changes
// what is due and when it was asked for, not the verdict. How often a step came late because
// the worker had not asked in time is printed, with the pace.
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
        ASSERT_EQ(report.frameTimes.front().frame, 0);
        const std::vector<int> passes = PassFrames(report);
        ASSERT_GE(passes.size(), 7u);
        PaceReplay replay(report, c.delayMs * kMicrosPerMilli);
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
            std::printf("[ pace     ] %s: %d of %zu steps a frame late\n", Describe(c).c_str(),
                        replay.lateSteps(), passes.size() - 1);
            continue;
        }

        // The mean step over the whole run: the delay, or the host's frame period where its
        // frames are slower. Frames quantise only the first and the last pass, by at most a
        // frame each, and the readings inside the calls by the calls' length.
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
        const std::string figure = std::to_string(c.intervalMs) + "_" + std::to_string(c.delayMs);
        RecordProperty("mean_step_us_" + figure, std::to_string(static_cast<long long>(mean)));
        RecordProperty("late_steps_" + figure, std::to_string(replay.lateSteps()));
        std::printf(
            "[ pace     ] %s: %zu steps, mean %.3f ms (wanted %.3f), %d a frame late, "
            "%d after a late frame\n",
            Describe(c).c_str(), steps, mean / 1000, wanted / 1000, replay.lateSteps(),
            replay.resets());
        // A frame (or a request) more than a frame and a half late restarts the phase by
        // design (the replay above checks that it did so rightly); that lengthens the mean, so
        // the mean is judged only on runs where neither happened.
        if (replay.resets() > 0 || replay.lateSteps() > 0) continue;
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
