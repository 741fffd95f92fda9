#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// Other host threads through the hooked call, every key up on each (GetKeyState reports the
// calling thread's own input state). The chords and the colour pass belong to the thread that
// runs the frames; another one gets its callee's result and nothing else.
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

// The frame loop stalls 1.5 s after frame 10, as behind a loading screen, while a loading
// thread runs the hooked call: that thread takes the frames over once the loop has been away a
// second. The loop's thread takes them back at its first frame after the stall, whatever the
// loading thread does then, so a 300 ms Tab+E pressed right after the stall is answered in the
// press's first frame; a loading thread that ticks on may be inside its own frame just then,
// and the answer comes a frame later. The stall ends only once the loading thread has come
// through 1.5 s into it, and the answer is judged by frame number: the machine's load changes
// neither.
struct LoaderEndingCase {
    const char* ending;  // what the loading thread does after the stall
    int latestFrame;     // the frame the answer comes in at the latest
};

TEST(SecondThreadEndToEnd, AChordRightAfterALoadingScreenIsAnsweredAtOnce) {
    const LoaderEndingCase cases[] = {{"ends", 11}, {"idles", 11}, {"ticks", 12}};
    for (const LoaderEndingCase& c : cases) {
        const HostRun run = HostScenario()
                                .Ini("[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n")
                                .IntervalMs(20)
                                .StallAt(10, 1500)
                                .StallThread(c.ending)
                                .Keys(11, 25, {kIndex, kAdd})
                                .Frames(40)
                                .Run();
        ASSERT_TRUE(run.report.loaded) << c.ending;
        ASSERT_TRUE(run.report.ended) << c.ending;
        EXPECT_TRUE(run.report.faults.empty()) << c.ending;
        EXPECT_EQ(run.report.Total("mismatches"), 0) << c.ending;
        EXPECT_EQ(run.report.Total("callee_bad"), 0) << c.ending;
        EXPECT_EQ(run.report.Total("offwindow_writes"), 0) << c.ending;
        unsigned passes = 0;
        unsigned mismatches = 1;
        char ending[8] = {};
        for (const std::string& text : run.report.lines) {
            std::sscanf(text.c_str(), "stall_thread passes=%u mismatches=%u %7s", &passes,
                        &mismatches, ending);
        }
        EXPECT_GE(passes, 1u) << c.ending;
        EXPECT_EQ(mismatches, 0u) << c.ending;
        EXPECT_STREQ(ending, c.ending);

        EXPECT_EQ(HelpTexts(run.report), std::vector<std::string>{"Color change delay: ~g~300"})
            << c.ending;
        if (!run.report.helpTexts.empty()) {
            EXPECT_LE(run.report.helpTexts.front().frame, c.latestFrame) << c.ending;
        }
        EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=300\r\n") << c.ending;
        for (const ColourChange& change : run.report.colourChanges) {
            EXPECT_TRUE(change.insideHookedCall) << c.ending << ": frame " << change.frame;
        }
    }
}

}  // namespace
}  // namespace e2e
