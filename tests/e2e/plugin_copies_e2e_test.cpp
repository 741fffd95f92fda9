#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "release/version.hpp"
#include "tests/e2e/host_scenario.hpp"

// Two copies of the plugin in one game, as a player who keeps the old DLL beside the new one
// has them: only the copy loaded first acts. Each run with a second copy is set beside the same
// run without one, and everything the player and the host see must be the same in both; the
// later copy adds only its own log, which names the file to remove.
namespace e2e {
namespace {

constexpr char kCopyName[] = "ChromyxCars (1).dll";
constexpr char kCopyLogName[] = "ChromyxCars.extra-copy.log";
constexpr int kFrames = 100;
// Cycling from the start; the second copy, when it comes while the first cycles, loads here.
constexpr int kLoadWhileCycling = 30;

// What the later copy's log says, for the DLL at `dllPath`.
std::string CopyLogText(const std::string& dllPath) {
    return std::string("\xEF\xBB\xBF") +
           "Another copy of Chromyx Cars is already loaded in this game, so this "
           "copy did nothing. Close the game and remove this copy: " +
           dllPath + " (version " + kChromyxVersion +
           "; the copy that acts writes ChromyxCars.log, which names its version).\r\n";
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The same chords, a settings file held by another program at the first, and the cycle from
// the start: ADD at 10 (not saved: the file is held), then TOGGLE off at 45 (it saves ADD's
// value too) and on again at 60.
HostScenario Scenario() {
    HostScenario scenario;
    scenario.Ini("[CHROMYX]\r\nENABLE=true\r\nDELAY=1\r\n")
        .Slots("LL")
        .Frames(kFrames)
        .LockIni(5, 15)
        .Keys(10, 11, {kIndex, kAdd})
        .Keys(45, 46, {kIndex, kToggle})
        .Keys(60, 61, {kIndex, kToggle});
    return scenario;
}

// The plugin's DLL copied under another name into the scenario's folder, and loaded `when`
// ("load": right after the first, as a loader does at the start; or a frame).
void AddSecondCopy(HostScenario& scenario, const std::string& when) {
    const std::string copy = scenario.dir().File(kCopyName);
    const std::optional<std::string> dll = support::ReadWholeFile(PluginPath());
    ASSERT_TRUE(dll.has_value());
    ASSERT_TRUE(support::WriteWholeFile(copy, *dll));
    scenario.Arg("--second-plugin", when + ":" + copy);
}

// The colour numbers slot 0 went through: one sequence, each the one after the last.
void ExpectOneSequence(const HostReport& report) {
    const std::vector<ColourChange> changes = report.ChangesOfSlot(0);
    ASSERT_GT(changes.size(), 40u) << "too few passes";
    for (std::size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].colours[0], NextColour(changes[i - 1].colours[0]))
            << "frame " << changes[i].frame << " after frame " << changes[i - 1].frame;
    }
}

struct HelpSeen {
    int frame;
    std::string text;
    bool operator==(const HelpSeen& other) const {
        return frame == other.frame && text == other.text;
    }
};

void PrintTo(const HelpSeen& help, std::ostream* out) {
    *out << "frame " << help.frame << " \"" << help.text << "\"";
}

std::vector<HelpSeen> Helps(const HostRun& run) {
    std::vector<HelpSeen> helps;
    for (const HelpText& help : run.report.helpTexts) helps.push_back({help.frame, help.text});
    return helps;
}

// The run with the second copy against the one without: the same answers in the same frames,
// the same settings file and log, one colour sequence, and the site restored at exit.
void ExpectAsWithOneCopy(const HostRun& two, const HostScenario& twoScenario, const HostRun& one,
                         const HostScenario& oneScenario) {
    ASSERT_TRUE(two.report.loaded);
    EXPECT_TRUE(two.report.ended);
    EXPECT_TRUE(two.report.faults.empty())
        << (two.report.faults.empty() ? "" : two.report.faults[0]);
    EXPECT_EQ(two.report.Total("mismatches"), 0);
    EXPECT_EQ(two.report.Total("callee_bad"), 0);
    EXPECT_EQ(two.report.siteTargetAfterLoad, "plugin");
    EXPECT_EQ(two.report.siteAtExit, two.report.siteBefore) << "site not restored at exit";

    // One answer a chord: ADD's (not saved), off, on.
    ASSERT_EQ(Helps(one).size(), 3u);
    EXPECT_EQ(Helps(two), Helps(one));
    ExpectOneSequence(one.report);
    ExpectOneSequence(two.report);

    EXPECT_TRUE(two.iniExists);
    EXPECT_EQ(two.iniAfter, one.iniAfter);
    EXPECT_EQ(two.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=2\r\n");
    // The first copy's log, with the line its failed save added, as if it were alone.
    EXPECT_TRUE(two.logExists);
    EXPECT_EQ(ReplacedAll(two.logAfter, twoScenario.dir().path(), "<dir>"),
              ReplacedAll(one.logAfter, oneScenario.dir().path(), "<dir>"));
}

// The files in a folder, those of the run and the copy's DLL left out.
std::vector<std::string> PlayerFiles(const std::string& folder) {
    std::vector<std::string> names = support::FileNamesIn(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                   return name == "report.txt" || name == kCopyName;
                               }),
                names.end());
    return names;
}

TEST(PluginCopiesEndToEnd, OnlyTheCopyLoadedFirstActsAndTheOtherNamesItsFile) {
    const struct {
        const char* name;
        std::string when;
        std::string loaded;  // the host's line for the second load
    } cases[] = {
        {"both at start", "load", "second_load load ok"},
        {"the second while the first cycles", std::to_string(kLoadWhileCycling),
         "second_load " + std::to_string(kLoadWhileCycling) + " ok"},
    };
    std::vector<HostScenario> scenarios;
    for (const auto& c : cases) {
        scenarios.push_back(Scenario());
        AddSecondCopy(scenarios.back(), c.when);
        scenarios.push_back(Scenario());
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const HostRun& two = runs[2 * i];
        const HostScenario& twoScenario = scenarios[2 * i];
        ASSERT_TRUE(HasLine(two.report.lines, cases[i].loaded));
        ExpectAsWithOneCopy(two, twoScenario, runs[2 * i + 1], scenarios[2 * i + 1]);

        EXPECT_EQ(PlayerFiles(twoScenario.dir().path()),
                  (std::vector<std::string>{"ChromyxCars.extra-copy.log", "ChromyxCars.ini",
                                            "ChromyxCars.log"}));
        EXPECT_EQ(support::ReadWholeFile(twoScenario.dir().File(kCopyLogName)),
                  CopyLogText(twoScenario.dir().File(kCopyName)));
    }
}

// The host has moved to another folder when the second copy loads: the copy makes no settings
// file or log there, and leaves a save's leftover copy where it is; only its own log appears.
TEST(PluginCopiesEndToEnd, ALaterCopyLeavesTheSettingsAloneInAnyFolder) {
    const support::ScratchDirectory otherTwo;
    const support::ScratchDirectory otherOne;
    const std::string leftover = std::string(support::kSettingsFileName) + ".tmp";
    for (const support::ScratchDirectory* other : {&otherTwo, &otherOne}) {
        ASSERT_TRUE(support::WriteWholeFile(other->File(leftover), "[CHROMYX]\r\n"));
    }
    HostScenario two = Scenario();
    two.CwdAfterLoad(otherTwo.path());
    AddSecondCopy(two, std::to_string(kLoadWhileCycling));
    HostScenario one = Scenario();
    one.CwdAfterLoad(otherOne.path());
    const std::vector<HostRun> runs = RunAll(std::vector<const HostScenario*>{&two, &one});
    ASSERT_TRUE(
        HasLine(runs[0].report.lines, "second_load " + std::to_string(kLoadWhileCycling) + " ok"));
    ExpectAsWithOneCopy(runs[0], two, runs[1], one);

    EXPECT_EQ(PlayerFiles(two.dir().path()),
              (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log"}));
    EXPECT_EQ(PlayerFiles(otherOne.path()), std::vector<std::string>{leftover});
    EXPECT_EQ(PlayerFiles(otherTwo.path()),
              (std::vector<std::string>{"ChromyxCars.extra-copy.log", leftover}));
    EXPECT_EQ(support::ReadWholeFile(otherTwo.File(kCopyLogName)),
              CopyLogText(two.dir().File(kCopyName)));
}

// A copy in a folder of any name and length: its log names it whole, and shows it right.
TEST(PluginCopiesEndToEnd, TheLaterCopysLogNamesAFileOfAnyNameAndLength) {
    HostScenario scenario = Scenario();
    // Three folders of 100 characters each, one of them not ASCII: past MAX_PATH, so the
    // folders and the copy need the long form.
    std::string folder = scenario.dir().path();
    for (int level = 0; level < 3; ++level) {
        folder += "\\" + std::string(99, 'a') + (level == 1 ? "\xC3\xA9" : "a");
        ASSERT_TRUE(CreateDirectoryW(support::Utf16Path("\\\\?\\" + folder).c_str(), nullptr));
    }
    const std::string copy = folder + "\\" + kCopyName;
    ASSERT_GT(copy.size(), 259u);
    ASSERT_TRUE(CopyFileW(support::Utf16Path(PluginPath()).c_str(),
                          support::Utf16Path("\\\\?\\" + copy).c_str(), TRUE));
    // Loaded by its long form, as a loader would have to; the log gives the ordinary one.
    scenario.Arg("--second-plugin", "load:\\\\?\\" + copy);
    const HostRun run = scenario.Run();
    ASSERT_TRUE(HasLine(run.report.lines, "second_load load ok"));
    EXPECT_EQ(Helps(run).size(), 3u);
    EXPECT_EQ(support::ReadWholeFile(scenario.dir().File(kCopyLogName)), CopyLogText(copy));
}

// The player removed the extra copy: the next start's first copy removes the later copy's log
// of the start before, which no longer holds.
TEST(PluginCopiesEndToEnd, TheLaterCopysLogGoesWithTheNextStart) {
    HostScenario twoCopies = Scenario();
    AddSecondCopy(twoCopies, "load");
    ASSERT_TRUE(twoCopies.Run().report.ended);
    ASSERT_TRUE(support::ReadWholeFile(twoCopies.dir().File(kCopyLogName)).has_value());

    HostScenario oneCopy;
    oneCopy.WorkDir(twoCopies.dir().path()).Frames(5);
    const HostRun run = oneCopy.Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_EQ(PlayerFiles(twoCopies.dir().path()),
              (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log"}));
}

// A copy is later only within its own process: a second game running at the same time has
// its own first copy, which acts.
TEST(PluginCopiesEndToEnd, EachGameProcessHasItsOwnFirstCopy) {
    HostScenario running;
    running.Ini("[CHROMYX]\r\nENABLE=true\r\nDELAY=1\r\n").WaitFor("go").Frames(5);
    std::future<HostRun> first =
        std::async(std::launch::async, [&running] { return running.Run(); });
    // Its plugin is loaded once its log is there; the host then waits for "go".
    bool loaded = false;
    for (int waited = 0; !loaded && waited < 10000; waited += 10) {
        loaded = support::ReadWholeFile(running.dir().File("ChromyxCars.log")).has_value();
        if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(loaded);

    HostScenario second;
    second.Keys(3, 4, {kIndex, kToggle}).Frames(8);
    const HostRun secondRun = second.Run();
    ASSERT_TRUE(support::WriteWholeFile(running.dir().File("go"), ""));
    const HostRun firstRun = first.get();

    EXPECT_TRUE(HasLine(firstRun.report.lines, "waited go yes")) << "the first game had ended";
    EXPECT_TRUE(firstRun.report.ended);
    EXPECT_EQ(HelpTexts(secondRun), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED"});
    EXPECT_EQ(PlayerFiles(second.dir().path()),
              (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log"}));
}

}  // namespace
}  // namespace e2e
