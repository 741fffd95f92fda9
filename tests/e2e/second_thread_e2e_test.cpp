#include <gtest/gtest.h>

#include <algorithm>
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

// The thread that handles chords and colour passes is the first one through the call until it
// has ended or stayed away for about a second while another one comes through: then the other
// one takes its place. Frames last at least their 20 ms interval (the host sleeps), so frame 80
// comes at least 1.5 s after the first thread's last pass, however loaded the machine is.
struct OwnerChangeCase {
    const char* name;
    HostScenario (*scenario)();
    const char* threadLine;  // the report's line of the first thread, empty when none
};

HostScenario WithLoadingThread() {
    HostScenario scenario;
    scenario.LoadingThread(5);
    return scenario;
}
HostScenario WithIdleThread() {
    HostScenario scenario;
    scenario.IdleThread(5);
    return scenario;
}
HostScenario WithLoopMoving() {
    HostScenario scenario;
    scenario.LoopMovesAt(5);
    return scenario;
}

bool HasLine(const HostReport& report, const std::string& line) {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

TEST(SecondThreadEndToEnd, AnotherThreadTakesOverFromAThreadThatEndedIdlesOrGaveTheLoopUp) {
    const OwnerChangeCase cases[] = {
        {"a loading thread ran 5 frames and ended", WithLoadingThread,
         "early_thread passes=5 mismatches=0 ended"},
        {"a thread ran 5 frames and stays idle", WithIdleThread,
         "early_thread passes=5 mismatches=0 idle"},
        {"the loop moved to another thread at frame 5", WithLoopMoving, ""},
    };
    for (const OwnerChangeCase& c : cases) {
        const HostRun run = c.scenario()
                                .Ini("[CHROMYX]\r\nENABLE=false\r\nDELAY=50\r\n")
                                .IntervalMs(20)
                                .Keys(80, 89, {kIndex, kToggle})
                                .Frames(140)
                                .Run();
        ASSERT_TRUE(run.report.loaded) << c.name;
        ASSERT_TRUE(run.report.ended) << c.name;
        EXPECT_TRUE(run.report.faults.empty()) << c.name;
        EXPECT_EQ(run.report.Total("mismatches"), 0) << c.name;
        EXPECT_EQ(run.report.Total("callee_bad"), 0) << c.name;
        if (c.threadLine[0] != '\0') {
            EXPECT_TRUE(HasLine(run.report, c.threadLine)) << c.name;
        }
        // The chord acted once, on the thread of the frame loop, and was saved.
        EXPECT_EQ(HelpTexts(run.report), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED"})
            << c.name;
        EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=50\r\n") << c.name;
        // And the colour passes ran, inside the loop's hooked call.
        EXPECT_FALSE(run.report.colourChanges.empty()) << c.name;
        for (const ColourChange& change : run.report.colourChanges) {
            EXPECT_GE(change.frame, 80) << c.name;
            EXPECT_TRUE(change.insideHookedCall) << c.name << ": frame " << change.frame;
        }
    }
}

// Cycling from the start: a pass the worker asked of the old loop thread waits for the new
// one, which serves it and every pass after; none runs outside the loop's hooked call.
TEST(SecondThreadEndToEnd, ColourPassesFollowTheLoopToItsNewThread) {
    HostScenario scenario = WithLoopMoving();
    const HostRun run =
        scenario.Ini("[CHROMYX]\r\nENABLE=true\r\nDELAY=50\r\n").IntervalMs(20).Frames(140).Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_TRUE(run.report.faults.empty());
    EXPECT_EQ(run.report.Total("mismatches"), 0);
    EXPECT_EQ(run.report.Total("offwindow_writes"), 0);
    bool before = false;
    bool after = false;
    for (const ColourChange& change : run.report.colourChanges) {
        EXPECT_TRUE(change.insideHookedCall) << "frame " << change.frame;
        before = before || change.frame < 5;
        after = after || change.frame >= 80;
    }
    EXPECT_TRUE(before) << "no colour pass on the first loop thread";
    EXPECT_TRUE(after) << "no colour pass once the loop had moved";
}

}  // namespace
}  // namespace e2e
