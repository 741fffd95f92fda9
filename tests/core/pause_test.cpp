#include "src/colours/pause.hpp"

#include "src/colours/pass_schedule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1000000;

// A clock that only moves when the pause sleeps, by what `sleepScale` makes of the request:
// a platform sleep may come back early or late.
struct FakeTime {
    std::int64_t now = 1000 * kMs;
    double sleepScale = 1.0;
    std::int64_t extraPerSleep = 0;
    std::vector<std::uint32_t> sleeps;

    // As the worker pauses after a pass that came back now.
    void Pause(std::int32_t delayMs) {
        PassSchedule schedule(now);
        schedule.Advance(delayMs, now, 0);
        PauseUntil(
            schedule.due(), [this] { return now; },
            [this](std::uint32_t ms) {
                sleeps.push_back(ms);
                now += static_cast<std::int64_t>(ms * sleepScale * kMs) + extraPerSleep;
            });
    }
};

TEST(Pause, NoSleepAtZeroOrBelow) {
    for (std::int32_t delay : {0, -1, -2147483647 - 1}) {
        FakeTime time;
        time.Pause(delay);
        EXPECT_TRUE(time.sleeps.empty()) << delay;
    }
}

TEST(Pause, NeverEndsEarlyEvenWhenSleepsComeBackEarly) {
    for (double scale : {1.0, 0.5, 0.01}) {
        for (std::int32_t delay : {1, 10, 250, 1000}) {
            FakeTime time;
            time.sleepScale = scale;
            const std::int64_t start = time.now;
            time.Pause(delay);
            EXPECT_GE(time.now - start, delay * kMs) << delay << " at scale " << scale;
        }
    }
}

TEST(Pause, SleepsTheRemainderRoundedUp) {
    FakeTime time;
    time.sleepScale = 0.0;
    time.extraPerSleep = 7900000;  // each sleep lasts 7.9 ms, whatever was asked
    time.Pause(10);
    // 10 ms left, then 2.1 ms left, which sleeps 3 ms.
    EXPECT_EQ(time.sleeps, (std::vector<std::uint32_t>{10, 3}));
}

TEST(Pause, LongPauseSleepsInDayLongChunks) {
    FakeTime time;
    const std::int64_t start = time.now;
    time.Pause(100000000);  // 27.7 hours
    EXPECT_EQ(time.sleeps, (std::vector<std::uint32_t>{86400000, 13600000}));
    EXPECT_EQ(time.now - start, 100000000 * kMs);
}

TEST(Pause, DeadlineStopsAtTheClocksEnd) {
    FakeTime time;
    time.now = INT64_MAX - 5 * kMs;
    time.Pause(2147483647);
    // The deadline is the clock's largest value: the pause ends there, not in the past.
    EXPECT_EQ(time.sleeps.front(), 5u);
    EXPECT_GE(time.now, INT64_MAX - kMs);
}

TEST(Pause, UntilAPassedDeadlineDoesNotSleep) {
    FakeTime time;
    std::vector<std::uint32_t> sleeps;
    PauseUntil(
        time.now - kMs, [&] { return time.now; }, [&](std::uint32_t ms) { sleeps.push_back(ms); });
    EXPECT_TRUE(sleeps.empty());
}

// The schedule by itself: from each pass's due time, or from its return once that is late.
TEST(PassSchedule, StepsFromTheDueTimeUnlessThePassCameBackLate) {
    struct Case {
        const char* what;
        std::int32_t delayMs;
        std::int64_t returnedAfterDue;  // nanoseconds
        std::int64_t nextDueAfterDue;
    };
    const Case cases[] = {
        {"quick return", 250, 1 * kMs, 250 * kMs},
        {"waited most of a step for the frame", 250, 249 * kMs, 250 * kMs},
        {"came back as the next was due", 250, 250 * kMs, 500 * kMs},
        {"stalled for many steps", 250, 2000 * kMs, 2250 * kMs},
        {"no pause", 0, 7 * kMs, 7 * kMs},
        {"negative delay", -5, 7 * kMs, 7 * kMs},
    };
    for (const Case& c : cases) {
        const std::int64_t due = 5000 * kMs;
        PassSchedule schedule(due);
        schedule.Advance(c.delayMs, due + c.returnedAfterDue, 0);
        EXPECT_EQ(schedule.due() - due, c.nextDueAfterDue) << c.what;
    }
}

// Where the host's frames run the passes, a return more than about a frame after the due time, a
// return more than about a frame after the due time is a hitch.
TEST(PassSchedule, AReturnLaterThanAboutOneFrameTimesTheNextFromIt) {
    struct Case {
        const char* what;
        std::int64_t returnedAfterDue;  // nanoseconds
        std::int64_t nextDueAfterDue;
    };
    const Case cases[] = {
        {"waited for its frame", 10 * kMs, 250 * kMs},
        {"waited a whole frame", 16 * kMs, 250 * kMs},
        {"and half a frame more", 24 * kMs, 250 * kMs},
        {"just beyond that", 25 * kMs, 275 * kMs},
        {"100 ms hitch", 100 * kMs, 350 * kMs},
        {"200 ms hitch", 200 * kMs, 450 * kMs},
        {"240 ms hitch", 240 * kMs, 490 * kMs},
    };
    for (const Case& c : cases) {
        const std::int64_t due = 5000 * kMs;
        PassSchedule schedule(due);
        schedule.Advance(250, due + c.returnedAfterDue, 16 * kMs);
        EXPECT_EQ(schedule.due() - due, c.nextDueAfterDue) << c.what;
    }
}

// Until the host's frame period is known (its first frames, perhaps long after the request),
// the next pass is timed from the frame that ran this one.
TEST(PassSchedule, UntilTheFramePeriodIsKnownTheFrameTimesTheNext) {
    PassSchedule schedule(1000 * kMs);
    schedule.Advance(250, 1040 * kMs, PassSchedule::kFrameUnknown);
    EXPECT_EQ(schedule.due(), 1290 * kMs);
}

TEST(PassSchedule, ADelayChangeTimesTheNextStep) {
    PassSchedule schedule(0);
    schedule.Advance(250, 10 * kMs, 16 * kMs);
    EXPECT_EQ(schedule.due(), 250 * kMs);
    schedule.Advance(50, 260 * kMs, 16 * kMs);
    EXPECT_EQ(schedule.due(), 300 * kMs);
}

TEST(PassSchedule, StopsAtTheClocksEnd) {
    PassSchedule schedule(INT64_MAX - 5 * kMs);
    schedule.Advance(2147483647, INT64_MAX - 5 * kMs, 0);
    EXPECT_EQ(schedule.due(), INT64_MAX);
}

// The worker and the host's frames with a clock of our own: the first frame stamped at or
// after a pass's due time runs it, and the next is scheduled from that frame's stamp with the
// frame period known. Frames come every `frameMs`; frame `stallFrame` (if any) lasts `stallMs`
// longer.
struct FrameModel {
    std::int64_t frameMs;
    std::int64_t stallFrame = -1;
    std::int64_t stallMs = 0;

    std::int64_t FrameTime(std::int64_t frame) const {
        const std::int64_t stall = stallFrame >= 0 && frame > stallFrame ? stallMs : 0;
        return (frame * frameMs + stall) * kMs;
    }
    // The first frame that starts at or after `time`.
    std::int64_t FrameAtOrAfter(std::int64_t time) const {
        std::int64_t frame = 0;
        while (FrameTime(frame) < time) ++frame;
        return frame;
    }

    // The frames that showed each of `passes` passes.
    std::vector<std::int64_t> Run(std::int32_t delayMs, int passes) const {
        PassSchedule schedule(0);
        std::vector<std::int64_t> shownAt;
        std::int64_t after = -1;  // the frame of the pass before: one pass a frame at most
        for (int i = 0; i < passes; ++i) {
            std::int64_t frame = FrameAtOrAfter(schedule.due());
            if (frame <= after) frame = after + 1;
            shownAt.push_back(frame);
            after = frame;
            schedule.Advance(delayMs, FrameTime(frame), frameMs * kMs);
        }
        return shownAt;
    }
};

TEST(PassSchedule, KeepsTheDelaysPaceAtEveryFrameRate) {
    for (std::int64_t frameMs : {1, 16, 33, 100}) {
        for (std::int32_t delayMs : {50, 250}) {
            FrameModel model{frameMs};
            const auto frames = model.Run(delayMs, 41);
            const std::int64_t first = model.FrameTime(frames.front());
            const std::int64_t last = model.FrameTime(frames.back());
            const double meanMs = (last - first) / 40.0 / kMs;
            const double wanted = static_cast<double>(std::max<std::int64_t>(delayMs, frameMs));
            SCOPED_TRACE(std::to_string(frameMs) + " ms frames, DELAY=" + std::to_string(delayMs));
            // Only the first and last sightings' place within a frame is left.
            EXPECT_NEAR(meanMs, wanted, static_cast<double>(frameMs) / 40.0);
            for (std::size_t k = 1; k < frames.size(); ++k) {
                EXPECT_GT(frames[k], frames[k - 1]) << "two passes in one frame";
                const std::int64_t step =
                    model.FrameTime(frames[k]) - model.FrameTime(frames[k - 1]);
                EXPECT_GE(step, (delayMs - frameMs) * kMs) << "step " << k;
            }
        }
    }
}

TEST(PassSchedule, AfterAStallResumesAtTheNormalPace) {
    const FrameModel model{16, 30, 2000};
    const auto frames = model.Run(250, 12);
    std::size_t acrossTheStall = 0;
    while (frames[acrossTheStall] <= model.stallFrame) ++acrossTheStall;
    ASSERT_GT(acrossTheStall, 0u);
    ASSERT_LT(acrossTheStall + 3, frames.size());
    for (std::size_t k = acrossTheStall + 1; k < frames.size(); ++k) {
        const std::int64_t step = model.FrameTime(frames[k]) - model.FrameTime(frames[k - 1]);
        EXPECT_GE(step, (250 - 16) * kMs) << "catch-up pass at step " << k;
        EXPECT_LE(step, (250 + 16) * kMs) << "step " << k;
    }
}

// A hitch shorter than the delay, wherever it falls between two passes: the pass it held up
// times the next one from its return, so no step is shorter than the delay minus one frame.
TEST(PassSchedule, AShortHitchGivesNoShortStep) {
    for (std::int64_t stallMs : {100, 200, 240}) {
        for (std::int64_t stallFrame = 80; stallFrame < 80 + 250 / 16 + 1; ++stallFrame) {
            const FrameModel model{16, stallFrame, stallMs};
            const auto frames = model.Run(250, 12);
            SCOPED_TRACE(std::to_string(stallMs) + " ms stall at frame " +
                         std::to_string(stallFrame));
            ASSERT_LT(frames[3], stallFrame);
            ASSERT_GT(frames.back(), stallFrame + 3 * 250 / 16);
            for (std::size_t k = 1; k < frames.size(); ++k) {
                const std::int64_t step =
                    model.FrameTime(frames[k]) - model.FrameTime(frames[k - 1]);
                EXPECT_GE(step, (250 - 16) * kMs) << "step " << k;
            }
        }
    }
}

}  // namespace
