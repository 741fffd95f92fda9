// The worker's loop on a clock and a sleep of the test's own: what each pass is given, and
// how the worker pauses between passes. The loop never returns; the sleep ends it by throwing
// once the test has seen enough.
#include "src/colours/colour_worker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
        ColourWorker worker(*this);
        EXPECT_THROW(worker.Run(cars), EnoughSleeps);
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
    ChromyxCars cars{ChromyxCars::NotStarted{}};
    std::int64_t now = 5000 * kMs;
    std::vector<Pass> passes;
    std::vector<std::uint32_t> sleeps;
    std::function<void()> atPass;  // called in each pass

  private:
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

TEST_F(ColourWorkerLoop, WritesTheStartupLogOnceBeforeItsFirstPass) {
    TempCurrentDirectory dir;  // the log goes next to the settings file
    cars.startup.logText = "start\n";
    cars.enabled = true;
    cars.delayMs = 10;
    std::vector<std::string> logAtPass;
    atPass = [&] {
        logAtPass.push_back(support::ReadWholeFile("ChromyxCars.log").value_or("(none)"));
    };
    Run(2);
    EXPECT_EQ(logAtPass, (std::vector<std::string>{"start\r\n", "start\r\n"}));
    EXPECT_TRUE(cars.startup.logText.empty()) << "kept after it was written";
}

}  // namespace
