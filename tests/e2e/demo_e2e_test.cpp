/*
 * Runs one key script under three output settings and checks the demo's captured text. The two
 * plain runs must contain no escape character and must attach the "no effect" note to the right
 * key presses. The coloured run is the control: it must contain escapes, yet carry the same number
 * of notes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// The demo's view of a run, as a person reads it in a file or a terminal without colours.
namespace e2e {
namespace {

constexpr char kEscape = '\x1b';
// Left without its closing bracket, so it matches whatever the note goes on to say.
constexpr char kOffNote[] = "(no effect while cycling is off";

// Off at start: Tab+E does nothing, Tab+R switches on, then Tab+E acts.
void DelayBeforeAndAfterSwitchingOn(HostScenario& scenario) {
    // The second Tab+R switches cycling off again, so Tab+Q at frame 26 has no effect either. Only
    // the Tab+E at frame 14 changes the delay, from 250 to 300.
    scenario.Ini("[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n")
        .Keys(3, 4, {kIndex, kAdd})
        .Keys(8, 9, {kIndex, kToggle})
        .Keys(14, 15, {kIndex, kAdd})
        .Keys(20, 21, {kIndex, kToggle})
        .Keys(26, 27, {kIndex, kSub})
        .Frames(32)
        .CaptureOutput();
}

// A last line without '\n' still counts: end becomes the output's size, and start then passes it
// and ends the loop.
std::vector<std::string> LinesWith(const std::string& output, const std::string& part) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.find(part) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

TEST(DemoEndToEnd, PlainOutputHasNoColourCodesAndSaysWhenADelayChordCannotAct) {
    HostScenario plain;
    HostScenario noColor;
    HostScenario coloured;
    for (HostScenario* scenario : {&plain, &noColor, &coloured}) {
        DelayBeforeAndAfterSwitchingOn(*scenario);
    }
    plain.DemoPlain();
    noColor.Demo().Env("NO_COLOR", "1");
    coloured.Demo();
    // The order here fixes the indices below: 0 and 1 are the plain runs, 2 is the coloured one.
    const std::vector<HostRun> runs = RunAll({&plain, &noColor, &coloured});

    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "--demo-plain" : "NO_COLOR");
        const HostRun& run = runs[i];
        ASSERT_TRUE(run.report.ended);
        ASSERT_FALSE(run.output.empty());
        EXPECT_EQ(run.output.find(kEscape), std::string::npos);
        // The help texts without their colour codes; the raw text follows in quotes.
        EXPECT_EQ(LinesWith(run.output, "help text: Chromyx Cars: ENABLED ").size(), 1u);
        EXPECT_EQ(LinesWith(run.output, "help text: Color change delay: 300 ").size(), 1u);
        const std::vector<std::string> delayPresses = LinesWith(run.output, "keys down: Tab+");
        // Stops the test on a wrong count, since the checks below index all five presses: E, R, E,
        // R, Q.
        ASSERT_EQ(delayPresses.size(), 5u) << run.output;
        EXPECT_NE(delayPresses[0].find(std::string("keys down: Tab+E  ") + kOffNote),
                  std::string::npos)
            << delayPresses[0];
        // Presses 1 to 3 are the switch on, the Tab+E that acts and the switch off; none may carry
        // the note.
        EXPECT_EQ(delayPresses[1].find(kOffNote), std::string::npos) << delayPresses[1];
        EXPECT_EQ(delayPresses[2].find(kOffNote), std::string::npos) << delayPresses[2];
        EXPECT_EQ(delayPresses[3].find(kOffNote), std::string::npos) << delayPresses[3];
        EXPECT_NE(delayPresses[4].find(std::string("keys down: Tab+Q  ") + kOffNote),
                  std::string::npos)
            << delayPresses[4];
        // Counted over the whole output, so the note can appear on no line besides the two presses
        // checked above.
        EXPECT_EQ(LinesWith(run.output, kOffNote).size(), 2u);
    }
    // The check can fail: the default demo colours its output.
    EXPECT_NE(runs[2].output.find(kEscape), std::string::npos);
    EXPECT_EQ(LinesWith(runs[2].output, kOffNote).size(), 2u);
}

}  // namespace
}  // namespace e2e
