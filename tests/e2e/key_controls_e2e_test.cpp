#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

// The key chords of the real plugin in the simulated host: the host's main thread sets the
// keyboard state before each frame's hooked call, and records every help text with its frame.
namespace e2e {
namespace {

const char kDefaultKeycodes[] = "INDEX=9\r\nADD=69\r\nSUB=81\r\nTOGGLE=82\r\n";

// The settings file with the given ENABLE and DELAY values, around lines of the user's own
// that no write-back may touch. The expected file after a run is the same text with the
// values the plugin wrote, so comparing bytes shows that only those two values changed.
std::string SettingsFile(const std::string& enable, const std::string& delay,
                         const std::string& keycodes = kDefaultKeycodes) {
    return "; Chromyx Cars plugin\r\n"
           "; edited by hand\r\n"
           "[CHROMYX]\r\n"
           "ENABLE=" +
           enable +
           "\r\n"
           "DELAY=" +
           delay +
           "\r\n"
           "; a note inside the section\r\n"
           "[KEYCODES]\r\n" +
           keycodes +
           "[OTHER]\r\n"
           "NOTE=keep me\r\n";
}

std::string Enabled() {
    return "Chromyx Cars: ~g~ENABLED";
}
std::string Disabled() {
    return "Chromyx Cars: ~r~DISABLED";
}
// `colourAndValue` as shown after the tilde, such as "~r~250".
std::string Delay(const std::string& colourAndValue) {
    return "Color change delay: " + colourAndValue;
}

struct Help {
    int frame;
    std::string text;
    bool operator==(const Help& other) const { return frame == other.frame && text == other.text; }
};
void PrintTo(const Help& help, std::ostream* out) {
    *out << "frame " << help.frame << " \"" << help.text << "\"";
}

struct Press {
    int firstFrame;
    int lastFrame;
    std::vector<int> keys;
};

HostScenario Scenario(const std::string& ini, const std::vector<Press>& presses, int frames) {
    HostScenario scenario;
    scenario.Ini(ini).Slots("LL").Frames(frames);
    for (const Press& press : presses) scenario.Keys(press.firstFrame, press.lastFrame, press.keys);
    return scenario;
}

// The help texts shown, in order, each from the host's main thread with three zero arguments;
// the host alive at the end and the settings file as expected.
void ExpectRun(const HostRun& run, const std::vector<Help>& helps, const std::string& iniAfter) {
    ASSERT_TRUE(run.report.loaded);
    EXPECT_TRUE(run.report.ended);
    EXPECT_TRUE(run.report.faults.empty());
    std::vector<Help> shown;
    for (const HelpText& help : run.report.helpTexts) {
        shown.push_back({help.frame, help.text});
        EXPECT_TRUE(help.onMainThread) << help.text;
        EXPECT_EQ(help.args, (std::array<long, 3>{0, 0, 0})) << help.text;
    }
    EXPECT_EQ(shown, helps);
    EXPECT_TRUE(run.iniExists);
    EXPECT_EQ(run.iniAfter, iniAfter);
}

// One press pattern for every chord, INDEX held with the function key F:
//   2-10   I down, F joins at 4 and is held 7 frames   acts once, at 4
//   11-13  F up, I still down; 14-16 F again           no re-arm without I up: nothing
//   21-24  both up                                     re-armed
//   25-27  F alone; 28-30 I joins                      acts at 28 (function key first)
//   31-33  F up, I still down; 34-36 F again           nothing
//   37-39  I up, F still down; 40-42 I again           nothing: F never went up
//   43-45  both up; 46-48 both down                    acts at 46
std::vector<Press> LatchPattern(int functionKey) {
    return {{2, 20, {kIndex}},       {4, 10, {functionKey}},
            {14, 16, {functionKey}}, {25, 30, {functionKey}},
            {28, 36, {kIndex}},      {34, 42, {functionKey}},
            {40, 42, {kIndex}},      {46, 48, {kIndex, functionKey}}};
}

TEST(KeyControlsEndToEnd, EachChordActsOncePerPressAndReArmsOnlyWithBothKeysUp) {
    const struct {
        const char* chord;
        int functionKey;
        std::string iniBefore;
        std::vector<std::string> texts;  // at frames 4, 28, 46
        std::string iniAfter;
    } cases[] = {
        {"toggle",
         kToggle,
         SettingsFile("true", "250"),
         {Disabled(), Enabled(), Disabled()},
         SettingsFile("false", "250")},
        {"add",
         kAdd,
         SettingsFile("true", "250"),
         {Delay("~g~300"), Delay("~g~350"), Delay("~g~400")},
         SettingsFile("true", "400")},
        {"sub",
         kSub,
         SettingsFile("true", "250"),
         {Delay("~r~200"), Delay("~r~150"), Delay("~r~100")},
         SettingsFile("true", "100")},
    };
    std::vector<HostScenario> scenarios;
    for (const auto& c : cases)
        scenarios.push_back(Scenario(c.iniBefore, LatchPattern(c.functionKey), 50));
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].chord);
        ExpectRun(runs[i],
                  {{4, cases[i].texts[0]}, {28, cases[i].texts[1]}, {46, cases[i].texts[2]}},
                  cases[i].iniAfter);
    }
}

TEST(KeyControlsEndToEnd, AddAndSubWaitWhileOffAndActInTheFrameThatSwitchesOn) {
    const std::vector<Press> presses = {
        // Off: INDEX + ADD + SUB held do nothing and leave both latches armed, so switching
        // on while they are still held lets both act in that same frame (6), once.
        {2, 12, {kIndex, kAdd, kSub}},
        {6, 8, {kToggle}},
        // On: INDEX + TOGGLE + ADD together only switch off.
        {16, 18, {kIndex, kToggle, kAdd}},
        // Off again: INDEX + SUB does nothing.
        {19, 20, {kIndex, kSub}},
        // Off: INDEX + TOGGLE + ADD together switch on, then ADD acts in the same frame.
        {24, 26, {kIndex, kToggle, kAdd}},
    };
    const HostRun run = Scenario(SettingsFile("false", "250"), presses, 30).Run();
    ExpectRun(run,
              {{6, Enabled()},
               {6, Delay("~g~300")},
               {6, Delay("~r~250")},
               {16, Disabled()},
               {24, Enabled()},
               {24, Delay("~g~300")}},
              SettingsFile("true", "300"));
}

// One run per value loaded from the file: one press of one chord, a release, one press of
// the other. The file's value carries a unit ("ms"), which the load ignores and no
// write-back produces, so the file shows the plugin's write even where the two steps lead
// back to the value they started from.
TEST(KeyControlsEndToEnd, DelayStepsFromValuesLoadedFromTheFile) {
    const struct {
        const char* loaded;
        int firstKey;
        const char* first;   // message of the first step
        const char* second;  // message of the second step
        const char* written;
    } cases[] = {
        {"-20", kSub, "~r~-20", "~r~-19", "-19"},
        {"-2147483648", kSub, "~r~-2147483648", "~r~-2147483647", "-2147483647"},
        {"0", kSub, "~r~0", "~r~1", "1"},
        {"1", kSub, "~r~0", "~r~1", "1"},
        {"9", kAdd, "~r~10", "~r~9", "9"},
        {"10", kAdd, "~r~15", "~r~10", "10"},
        {"11", kSub, "~r~6", "~r~7", "7"},
        {"49", kAdd, "~r~54", "~r~4", "4"},
        {"50", kSub, "~r~45", "~r~50", "50"},
        {"100", kSub, "~r~50", "~r~100", "100"},
        {"55", kSub, "~r~5", "~r~6", "6"},
        {"250", kAdd, "~g~300", "~r~250", "250"},
        {"251", kSub, "~r~201", "~g~251", "251"},
        {"300", kSub, "~r~250", "~g~300", "300"},
        {"2147483600", kAdd, "~g~2147483647", "~g~2147483597", "2147483597"},
        {"2147483647", kAdd, "~g~2147483647", "~g~2147483597", "2147483597"},
        {"2147483647", kSub, "~g~2147483597", "~g~2147483647", "2147483647"},
    };
    std::vector<HostScenario> scenarios;
    for (const auto& c : cases) {
        const int secondKey = c.firstKey == kAdd ? kSub : kAdd;
        scenarios.push_back(Scenario(SettingsFile("true", std::string(c.loaded) + "ms"),
                                     {{2, 3, {kIndex, c.firstKey}}, {6, 7, {kIndex, secondKey}}},
                                     10));
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string("DELAY=") + c.loaded + (c.firstKey == kAdd ? ", ADD" : ", SUB") +
                     " first");
        ExpectRun(runs[i], {{2, Delay(c.first)}, {6, Delay(c.second)}},
                  SettingsFile("true", c.written));
    }
}

TEST(KeyControlsEndToEnd, AddAndSubOnOneKeyStepUpThenDownInOnePress) {
    const std::string keycodes = "INDEX=9\r\nADD=69\r\nSUB=69\r\nTOGGLE=82\r\n";
    const HostRun run = Scenario(SettingsFile("true", "250ms", keycodes),
                                 {{3, 5, {kIndex, kAdd}}, {8, 9, {kIndex, kAdd}}}, 12)
                            .Run();
    ExpectRun(
        run,
        {{3, Delay("~g~300")}, {3, Delay("~r~250")}, {8, Delay("~g~300")}, {8, Delay("~r~250")}},
        SettingsFile("true", "250", keycodes));
}

TEST(KeyControlsEndToEnd, KeyCodesComeFromTheFile) {
    constexpr int kCtrl = 17;
    constexpr int kT = 84;
    constexpr int kNumPlus = 107;
    constexpr int kNumMinus = 109;
    const std::string keycodes = "INDEX=17\r\nADD=107\r\nSUB=109\r\nTOGGLE=84\r\n";
    const std::vector<int> defaults = {kIndex, kToggle, kAdd, kSub};
    const std::vector<Press> presses = {
        {2, 3, defaults},                                                // off: nothing
        {5, 6, {kCtrl, kT}},                                             // ENABLED
        {8, 9, {kIndex, kToggle, kAdd, kSub, kT, kNumPlus, kNumMinus}},  // wrong modifier
        {11, 12, {kCtrl, kToggle, kAdd, kSub}},                          // wrong function keys
        {14, 15, {kCtrl, kNumPlus}},
        {17, 18, {kCtrl, kNumMinus}},
        {20, 21, {kCtrl, kNumMinus}},
    };
    const HostRun run = Scenario(SettingsFile("false", "250", keycodes), presses, 24).Run();
    ExpectRun(run,
              {{5, Enabled()}, {14, Delay("~g~300")}, {17, Delay("~r~250")}, {20, Delay("~r~200")}},
              SettingsFile("true", "200", keycodes));
}

// Without the hook the key handler never runs: no chord, no message, no write.
TEST(KeyControlsEndToEnd, NoChordWorksInABuildWithoutTheHook) {
    const struct {
        const char* build;
        bool hooked;
    } cases[] = {{"1002", true}, {"3200", false}, {"none", false}};
    const std::string iniBefore = SettingsFile("false", "250");
    const std::vector<Press> presses = {{2, 3, {kIndex, kToggle}}, {5, 6, {kIndex, kAdd}}};
    std::vector<HostScenario> scenarios;
    for (const auto& c : cases) {
        scenarios.push_back(Scenario(iniBefore, presses, 10));
        scenarios.back().Build(c.build);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("build ") + cases[i].build);
        if (cases[i].hooked) {
            ExpectRun(runs[i], {{2, Enabled()}, {5, Delay("~g~300")}}, SettingsFile("true", "300"));
        } else {
            ExpectRun(runs[i], {}, iniBefore);
            EXPECT_EQ(runs[i].report.Total("helps"), 0);
        }
    }
}

// Another program holds the settings file without sharing: the chords still act and say that
// their change was not saved, and the file keeps what it held. Once it is free again, the
// chords save and show their plain texts.
TEST(KeyControlsEndToEnd, ChordsWhoseWriteBackFailsSayTheChangeWasNotSaved) {
    const std::string iniBefore = SettingsFile("false", "250");
    const std::vector<Press> presses = {
        {4, 5, {kIndex, kToggle}}, {8, 9, {kIndex, kAdd}},  // locked
        {14, 15, {kIndex, kAdd}},  {18, 19, {kIndex, kToggle}}, {22, 23, {kIndex, kToggle}},
    };
    // Frames begin once the start-up log is written: the worker's start looks at the settings
    // file (for copies a crash left beside it), and a lock taken at that moment would fail.
    std::vector<HostScenario> scenarios;
    scenarios.push_back(Scenario(iniBefore, presses, 26));
    scenarios.back().LockIni(0, 25).WaitFor("ChromyxCars.log");
    scenarios.push_back(Scenario(iniBefore, presses, 26));
    scenarios.back().LockIni(2, 10).WaitFor("ChromyxCars.log");
    const std::vector<HostRun> runs = RunAll(scenarios);

    // Red, with its colour code only where red is not in force already.
    const std::string notice = " ~r~(not saved)";
    const std::string redNotice = " (not saved)";
    {
        SCOPED_TRACE("locked all through");
        ExpectRun(runs[0],
                  {{4, Enabled() + notice},
                   {8, Delay("~g~300") + notice},
                   {14, Delay("~g~350") + notice},
                   {18, Disabled() + redNotice},
                   {22, Enabled() + notice}},
                  iniBefore);
    }
    {
        SCOPED_TRACE("locked during frames 2 to 10");
        ExpectRun(runs[1],
                  {{4, Enabled() + notice},
                   {8, Delay("~g~300") + notice},
                   {14, Delay("~g~350")},
                   {18, Disabled()},
                   {22, Enabled()}},
                  SettingsFile("true", "350"));
    }
    const auto hasLine = [](const HostRun& run, const std::string& line) {
        const auto& lines = run.report.lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(hasLine(runs[0], "ini_lock 0 held"));
    EXPECT_TRUE(hasLine(runs[1], "ini_lock 2 held"));
    EXPECT_TRUE(hasLine(runs[1], "ini_lock 11 released"));
}

// The worker thread could not be created: switching on is still saved for the next start, but
// says that nothing will cycle in this session; the other chords read as usual.
TEST(KeyControlsEndToEnd, SwitchingOnWithoutAWorkerSaysCyclingIsUnavailable) {
    const std::vector<Press> presses = {{3, 4, {kIndex, kToggle}},
                                        {7, 8, {kIndex, kAdd}},
                                        {11, 12, {kIndex, kToggle}},
                                        {15, 16, {kIndex, kToggle}}};
    auto scenario = Scenario(SettingsFile("false", "250"), presses, 20);
    scenario.FailThreadCreation();
    const HostRun run = scenario.Run();
    const auto& lines = run.report.lines;
    ASSERT_NE(std::find(lines.begin(), lines.end(), "forced_failure _beginthreadex"), lines.end());
    const std::string unavailable = "Chromyx Cars: ~r~CYCLING UNAVAILABLE THIS SESSION";
    ExpectRun(run, {{3, unavailable}, {7, Delay("~g~300")}, {11, Disabled()}, {15, unavailable}},
              SettingsFile("true", "300"));
    EXPECT_TRUE(run.report.colourChanges.empty());
}

}  // namespace
}  // namespace e2e
