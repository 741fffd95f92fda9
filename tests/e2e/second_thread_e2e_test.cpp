#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// A second host thread through the hooked call, every key up on it (GetKeyState reports the
// calling thread's own input state). The chords and the colour pass belong to the first thread
// through the call; the second one gets its callee's result and nothing else.
namespace e2e {
namespace {

struct SecondThreadLine {
    bool found = false;
    unsigned passes = 0;
    unsigned mismatches = 0;
    unsigned calleeCalls = 0;
};

SecondThreadLine SecondThreadOf(const HostReport& report) {
    SecondThreadLine line;
    for (const std::string& text : report.lines) {
        if (std::sscanf(text.c_str(), "second_thread passes=%u mismatches=%u callee_calls=%u",
                        &line.passes, &line.mismatches, &line.calleeCalls) == 3) {
            line.found = true;
        }
    }
    return line;
}

std::vector<std::string> HelpTexts(const HostReport& report) {
    std::vector<std::string> texts;
    for (const HelpText& help : report.helpTexts) {
        EXPECT_TRUE(help.onMainThread) << help.text;
        texts.push_back(help.text);
    }
    return texts;
}

// The host's main thread is untouched by the second one: every frame got its callee's result,
// and so did every pass of the second thread, its callee running once in each.
void ExpectBothThreadsServed(const HostRun& run) {
    ASSERT_TRUE(run.report.loaded);
    ASSERT_TRUE(run.report.ended);
    EXPECT_TRUE(run.report.faults.empty());
    EXPECT_EQ(run.report.siteTargetAfterLoad, "plugin");
    EXPECT_EQ(run.report.Total("mismatches"), 0);
    EXPECT_EQ(run.report.Total("callee_bad"), 0);
    const SecondThreadLine second = SecondThreadOf(run.report);
    ASSERT_TRUE(second.found);
    EXPECT_GE(second.passes, 1u);
    EXPECT_EQ(second.mismatches, 0u);
    EXPECT_EQ(second.calleeCalls, second.passes);
}

TEST(SecondThreadEndToEnd, ToggleHeldTenFramesActsOnceAndSavesOnce) {
    const HostRun run = HostScenario()
                            .Ini("[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n")
                            .SecondThread()
                            .Keys(5, 14, {kIndex, kToggle})
                            .Frames(30)
                            .Run();
    ExpectBothThreadsServed(run);
    EXPECT_EQ(HelpTexts(run.report), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED"});
    EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n");
}

TEST(SecondThreadEndToEnd, AddHeldTenFramesStepsOnce) {
    const HostRun run = HostScenario()
                            .Ini("[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n")
                            .SecondThread()
                            .Keys(5, 14, {kIndex, kAdd})
                            .Frames(30)
                            .Run();
    ExpectBothThreadsServed(run);
    EXPECT_EQ(HelpTexts(run.report), std::vector<std::string>{"Color change delay: ~g~300"});
    EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=300\r\n");
    // The colour pass ran on the host's main thread only.
    for (const ColourChange& change : run.report.colourChanges) {
        EXPECT_TRUE(change.insideHookedCall) << "frame " << change.frame;
    }
}

}  // namespace
}  // namespace e2e
