// The worker's loop on a clock and a sleep of the test's own: what each pass is given, and
// how the worker pauses between passes, with no host frames and with frames at times the test
// sets. The loop never returns; the sleep ends it by throwing once the test has seen enough.
#include "src/colours/colour_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "src/chromyx_cars.hpp"
#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

constexpr std::int64_t kMs = 1000000;

struct EnoughSleeps {};

// Passes run nowhere (no host frames follow), as in a host whose frames never reach the plugin.
class ColourWorkerLoop : public ::testing::Test, public ColourWorker::Seams {
  protected:
    // Runs the worker on `cars` until it has slept `sleepCount` times.
    void Run(std::size_t sleepCount) {
        sleepsToRun_ = sleepCount;
        EXPECT_THROW(cars.worker.Run(cars), EnoughSleeps);
    }

    void RunPassWithoutHostFrames(std::uint8_t colour) override {
        passes.push_back({colour, now});
        if (atPass) atPass();
    }
    std::int64_t Now() override { return now; }
    void SleepMs(std::uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds * kMs;
        if (sleeps.size() == sleepsToRun_) throw EnoughSleeps{};
    }

    struct Pass {
        int colour;
        std::int64_t at;
    };
    ChromyxCars cars{ChromyxCars::NotStarted{}, *this};
    std::int64_t now = 5000 * kMs;
    std::vector<Pass> passes;
    std::vector<std::uint32_t> sleeps;
    std::function<void()> atPass;  // called in each pass

    std::size_t sleepsToRun_ = 0;
};

TEST_F(ColourWorkerLoop, EachPassWritesTheNumberThenAdvancesItThroughTheCycle) {
    cars.enabled = true;
    cars.delayMs = 250;
    cars.colourIndex = 227;
    Run(3);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].colour, 227);
    EXPECT_EQ(passes[1].colour, 228);
    EXPECT_EQ(passes[2].colour, 127);
    EXPECT_EQ(cars.colourIndex, 128);
    EXPECT_EQ(passes[1].at - passes[0].at, 250 * kMs);
    EXPECT_EQ(passes[2].at - passes[1].at, 250 * kMs);
}

TEST_F(ColourWorkerLoop, SwitchedOffNoPassRunsTheNumberStandsAndTheDelayIsStillPaused) {
    cars.enabled = false;
    cars.delayMs = 40;
    cars.colourIndex = 150;
    Run(3);
    EXPECT_TRUE(passes.empty());
    EXPECT_EQ(cars.colourIndex, 150);
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{40, 40, 40}));
}

TEST_F(ColourWorkerLoop, NoDelayAndNoHostFramesSleepsAFrameALoop) {
    for (const std::int32_t delay : {0, -5}) {
        cars.enabled = true;
        cars.delayMs = delay;
        passes.clear();
        sleeps.clear();
        Run(3);
        EXPECT_EQ(passes.size(), 3u) << delay;
        EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{16, 16, 16})) << delay;
    }
}

// The worker thread's body: the start-up chores, then the colour cycle.
TEST_F(ColourWorkerLoop, TheThreadWritesTheStartupLogOnceBeforeItsFirstPass) {
    TempCurrentDirectory dir;  // the log goes next to the settings file
    cars.startup.logText = "start\n";
    cars.enabled = true;
    cars.delayMs = 10;
    std::vector<std::string> logAtPass;
    atPass = [&] {
        logAtPass.push_back(support::ReadWholeFile("ChromyxCars.log").value_or("(none)"));
    };
    sleepsToRun_ = 2;
    EXPECT_THROW(cars.RunWorkerThread(), EnoughSleeps);
    EXPECT_EQ(logAtPass, (std::vector<std::string>{"start\r\n", "start\r\n"}));
    EXPECT_TRUE(cars.startup.logText.empty()) << "kept after it was written";
}

// The host's frames on a clock the test sets, 16 ms apart, and the worker on a thread of its
// own with that clock. A frame comes every real millisecond; a worker kept from asking in time
// only makes steps later.
class ColourWorkerOnHostFrames : public ::testing::Test, public ColourWorker::Seams {
  protected:
    static constexpr std::int64_t kFrame = 16 * kMs;

    ColourWorkerOnHostFrames() {
        cars.enabled = true;
        cars.delayMs = 250;
        cars.worker.SetHostFramesServed(true);
        worker_ = std::thread([this] {
            try {
                cars.worker.Run(cars);
            } catch (const EnoughSleeps&) {
            }
        });
        while (!started_) std::this_thread::yield();
    }
    ~ColourWorkerOnHostFrames() override {
        // Switched off, the pass asked for runs nothing and the worker pauses: there it ends.
        cars.enabled = false;
        stopping_ = true;
        while (!ended_) Frame(now_ + kFrame);
        worker_.join();
    }

    // One host frame at `at`; a colour step it showed is kept.
    void Frame(std::int64_t at) {
        now_ = at;
        cars.worker.ServeHostFrame(at);
        if (host_.colour(0, 0) != lastColour_) {
            lastColour_ = host_.colour(0, 0);
            if (!stopping_) steps.push_back(at);
        }
        ::Sleep(1);
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) Frame(now_ + kFrame);
    }
    // Frames at `at`, the clock held there, until one shows a step: the worker has then asked
    // for its pass, however late a busy machine let it. False after ten seconds without one.
    bool FramesAtUntilAStep(std::int64_t at) {
        const std::size_t before = steps.size();
        for (int k = 0; k < 10000 && steps.size() == before; ++k) Frame(at);
        return steps.size() > before;
    }

    std::int64_t Now() override {
        started_ = true;
        return now_;
    }
    void SleepMs(std::uint32_t /*milliseconds*/) override {
        if (!stopping_) return;
        ended_ = true;
        throw EnoughSleeps{};
    }

    // Before the host's first frame: the plugin's load.
    static constexpr std::int64_t kLoad = 5000 * kMs;
    std::vector<std::int64_t> steps;  // the frames that showed a colour step
    FakeHost host_{1};
    std::uint8_t lastColour_ = 0;
    std::atomic<std::int64_t> now_{kLoad};
    std::atomic<bool> started_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
    ChromyxCars cars{ChromyxCars::NotStarted{}, *this};
    std::thread worker_;
};

// No step is ever early and none comes as a burst: each follows the one before by the delay
// less at most the frame and a half a pass may wait for its frame.
void ExpectNoShortStep(const std::vector<std::int64_t>& steps) {
    for (std::size_t k = 1; k < steps.size(); ++k) {
        EXPECT_GE(steps[k] - steps[k - 1], (250 - 24) * kMs) << "step " << k;
    }
}

// A menu or an intro before the hooked call first runs: the first frame comes more than half
// a round of the counter's low 32 bits (214.7 s at 10 MHz) after the load. The pass due since
// the load runs in that frame, and the next ones follow at the delay's pace from there.
TEST_F(ColourWorkerOnHostFrames, AFirstFrameLongAfterTheLoadShowsTheColours) {
    const std::int64_t first = kLoad + 216000 * kMs;
    ASSERT_TRUE(FramesAtUntilAStep(first)) << "no colour at the first frame";
    EXPECT_EQ(steps.front(), first);
    Frames(80);  // 1.28 s: five steps at most
    EXPECT_LE(steps.size(), 6u);
    EXPECT_GE(steps.size(), 2u);
    ExpectNoShortStep(steps);
}

// A loading screen as long in play: the pass due during it runs in the first frame after it,
// and the steps go on at the delay's pace, with no burst to catch up.
TEST_F(ColourWorkerOnHostFrames, AStallThatLongInPlayResumesAtThePace) {
    ASSERT_TRUE(FramesAtUntilAStep(kLoad));
    Frames(80);
    const std::size_t before = steps.size();
    ASSERT_GE(before, 2u);
    const std::int64_t resumed = now_ + 216000 * kMs;
    ASSERT_TRUE(FramesAtUntilAStep(resumed)) << "no colour after the stall";
    EXPECT_EQ(steps[before], resumed);
    Frames(80);
    EXPECT_LE(steps.size() - before, 6u) << "a burst after the stall";
    EXPECT_GE(steps.size() - before, 2u);
    ExpectNoShortStep(steps);
}

}  // namespace
