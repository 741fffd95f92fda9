#include "src/pause.hpp"

#include <gtest/gtest.h>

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

    void Pause(std::int32_t delayMs) {
        PauseFor(
            delayMs, [this] { return now; },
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

}  // namespace
