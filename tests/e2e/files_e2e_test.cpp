#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "release/version.hpp"
#include "tests/e2e/host_scenario.hpp"
#include "tests/support/scratch_directory.hpp"

// Where the plugin's files are and what is in them when the host moves its current folder,
// ends at once, or holds a folder where a file should be; and why a change was not saved.
namespace e2e {
namespace {

const char kPlainIni[] = "[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n";

// The host changes its current folder right after the load: the plugin keeps to the folder
// it was loaded in, for the log and for every write-back, and leaves nothing in the new one.
TEST(PluginFilesEndToEnd, AFolderChangeAfterTheLoadMovesNothing) {
    const support::ScratchDirectory elsewhere;
    HostScenario scenario;
    const std::string dir = scenario.dir().path();
    // The disk is full in frames 12 to 14: the failed chord's line must land in the log too.
    const HostRun run = scenario.Ini(kPlainIni)
                            .CwdAfterLoad(elsewhere.path())
                            .Keys(3, 4, {kIndex, kToggle})
                            .Keys(7, 8, {kIndex, kAdd})
                            .Keys(12, 13, {kIndex, kAdd})
                            .DiskFull("ChromyxCars.ini*", 0, 12, 14)
                            .Frames(20)
                            .Run();
    ASSERT_TRUE(run.report.ended);
    const auto& reportLines = run.report.lines;
    ASSERT_NE(std::find(reportLines.begin(), reportLines.end(), "cwd_after_load ok"),
              reportLines.end());
    EXPECT_EQ(HelpTexts(run),
              (std::vector<std::string>{"Chromyx Cars: ~g~ENABLED", "Color change delay: ~g~300",
                                        "Color change delay: ~g~350 ~r~(not saved)"}));
    EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=300\r\n");
    EXPECT_FALSE(support::ReadWholeFile(elsewhere.File("ChromyxCars.ini")));
    EXPECT_FALSE(support::ReadWholeFile(elsewhere.File("ChromyxCars.log")));
    const std::vector<std::string> lines = LogLines(run.logAfter);
    EXPECT_TRUE(HasLine(lines, "Settings file " + dir + "\\ChromyxCars.ini: found"))
        << run.logAfter;
    EXPECT_TRUE(HasLine(lines, "This log: " + dir + "\\ChromyxCars.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Not saved: DELAY=350 (the disk is full", 0), 0u);
}

// A host that ends right after the load, before the worker wrote anything: the log there
// is this start's, or there is none; never the previous start's.
TEST(PluginFilesEndToEnd, AHostThatEndsAtOnceKeepsNoEarlierLog) {
    const char kEarlierLog[] = "Chromyx Cars 0.9\r\nan earlier start\r\n";
    std::vector<HostScenario> scenarios(6);
    std::vector<const HostScenario*> list;
    for (HostScenario& scenario : scenarios) {
        ASSERT_TRUE(support::WriteWholeFile(scenario.dir().File("ChromyxCars.log"), kEarlierLog));
        scenario.Ini(kPlainIni).ExitAfterLoad();
        list.push_back(&scenario);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const auto& lines = runs[i].report.lines;
        ASSERT_NE(std::find(lines.begin(), lines.end(), "exit_after_load"), lines.end());
        if (!runs[i].logExists) continue;
        const std::string dir = scenarios[i].dir().path();
        EXPECT_EQ(
            runs[i].logAfter.rfind(std::string("Chromyx Cars ") + kChromyxVersion + "\r\n", 0), 0u)
            << runs[i].logAfter;
        EXPECT_TRUE(HasLine(LogLines(runs[i].logAfter), "This log: " + dir + "\\ChromyxCars.log"))
            << "whole: " << runs[i].logAfter;
    }
}

// A folder named ChromyxCars.ini: the log says what it is, the defaults are in force, the
// folder is left alone, and each chord says it was not saved, and why.
TEST(PluginFilesEndToEnd, AFolderInTheSettingsFilesPlaceIsNamedAsSuch) {
    HostScenario scenario;
    const std::string dir = scenario.dir().path();
    ASSERT_TRUE(CreateDirectoryA(scenario.dir().File("ChromyxCars.ini").c_str(), nullptr));
    const HostRun run =
        scenario.WaitFor("ChromyxCars.log").Keys(3, 4, {kIndex, kToggle}).Frames(8).Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_TRUE(run.report.messageBoxes.empty());
    EXPECT_EQ(HelpTexts(run), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED ~r~(not saved)"});
    EXPECT_NE(GetFileAttributesA(scenario.dir().File("ChromyxCars.ini").c_str()) &
                  FILE_ATTRIBUTE_DIRECTORY,
              0u);
    const std::vector<std::string> lines = LogLines(run.logAfter);
    EXPECT_TRUE(HasLine(lines, "Settings file " + dir +
                                   "\\ChromyxCars.ini: is a folder, not a file: the defaults are "
                                   "used, and no change can be saved until that folder is "
                                   "renamed or removed"))
        << run.logAfter;
    EXPECT_TRUE(HasLine(lines,
                        "Settings in use: ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 "
                        "(Q) TOGGLE=82 (R)"));
    EXPECT_TRUE(HasLine(lines,
                        "Not saved: ENABLE=true (a folder has the settings file's name; rename or "
                        "remove that folder); it will be written with the next change that "
                        "saves"));
}

// Each cause of a failed write-back that can be made to happen here, from frame 0 to the
// given frame, with the reason and the fix the log gives the player.
struct SaveFailure {
    const char* name;
    void (*arm)(HostScenario& scenario, int lastFrame);
    const char* cause;
};
const SaveFailure kSaveFailures[] = {
    {"in use by another program", [](HostScenario& s, int last) { s.LockIni(0, last); },
     "another program has the settings file open; close it"},
    {"disk full", [](HostScenario& s, int last) { s.DiskFull("ChromyxCars.ini*", 0, 0, last); },
     "the disk is full; free some space on it"},
    // Each save then waits its second for the lock, and gives up.
    {"another game saving the file",
     [](HostScenario& s, int last) { s.Arg("--hold-save-lock", "0-" + std::to_string(last)); },
     "another game was saving the settings file for over a second"},
};

std::string NotSavedLine(const SaveFailure& failure) {
    return std::string("Not saved: ENABLE=true (") + failure.cause +
           "); it will be written with the next change that saves";
}

TEST(PluginFilesEndToEnd, NotSavedLinesGiveTheReasonAndTheFix) {
    std::vector<HostScenario> scenarios(std::size(kSaveFailures));
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        kSaveFailures[i].arm(scenarios[i], 10);
        scenarios[i]
            .Ini(kPlainIni)
            .WaitFor("ChromyxCars.log")
            .Keys(3, 4, {kIndex, kToggle})
            .Frames(8);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(kSaveFailures[i].name);
        ASSERT_TRUE(runs[i].report.ended);
        EXPECT_EQ(HelpTexts(runs[i]),
                  std::vector<std::string>{"Chromyx Cars: ~g~ENABLED ~r~(not saved)"});
        EXPECT_EQ(runs[i].iniAfter, kPlainIni);
        const std::vector<std::string> lines = LogLines(runs[i].logAfter);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), NotSavedLine(kSaveFailures[i]));
    }
}

// A value that could not be saved is written with the next change that saves, from another
// chord: after a failed Tab+R and a Tab+Q that saves, the file holds this session's ENABLE
// and DELAY, and the log says when the value that failed went in.
TEST(PluginFilesEndToEnd, AValueNotSavedIsWrittenWithTheNextChangeThatSaves) {
    std::vector<HostScenario> scenarios(std::size(kSaveFailures));
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        kSaveFailures[i].arm(scenarios[i], 6);
        scenarios[i]
            .Ini(kPlainIni)
            .WaitFor("ChromyxCars.log")
            .Keys(3, 4, {kIndex, kToggle})
            .Keys(10, 11, {kIndex, kSub})
            .Frames(14);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(kSaveFailures[i].name);
        ASSERT_TRUE(runs[i].report.ended);
        EXPECT_EQ(HelpTexts(runs[i]),
                  (std::vector<std::string>{"Chromyx Cars: ~g~ENABLED ~r~(not saved)",
                                            "Color change delay: ~r~200"}));
        EXPECT_EQ(runs[i].iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=200\r\n");
        const std::vector<std::string> lines = LogLines(runs[i].logAfter);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], NotSavedLine(kSaveFailures[i]));
        EXPECT_EQ(lines.back(), "Saved now: ENABLE=true, which was not saved before");
    }
}

// A copy left beside the settings file by a write-back that never finished (the game
// crashed) is never read as the settings, and the next write-back replaces it.
TEST(PluginFilesEndToEnd, ALeftOverCopyIsNeverReadAndIsReplaced) {
    HostScenario scenario;
    ASSERT_TRUE(support::WriteWholeFile(scenario.dir().File("ChromyxCars.ini.tmp"),
                                        "[CHROMYX]\r\nENABLE=true\r\nDELAY=5\r\n[OTHER]\r\nX=1"));
    const HostRun run = scenario.Ini(kPlainIni)
                            .WaitFor("ChromyxCars.log")
                            .Keys(3, 4, {kIndex, kToggle})
                            .Frames(8)
                            .Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_EQ(HelpTexts(run), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED"});
    EXPECT_TRUE(HasLine(LogLines(run.logAfter),
                        "Settings in use: ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 "
                        "(Q) TOGGLE=82 (R)"));
    EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n");
    EXPECT_FALSE(support::ReadWholeFile(scenario.dir().File("ChromyxCars.ini.tmp")));
}

// What lies where an earlier version put its copy, a folder or a read-only file of that name,
// is none of the save's business: the save has a copy of its own, and saves.
TEST(PluginFilesEndToEnd, WhatIsInTheOldCopysPlaceDoesNotStopASave) {
    std::vector<HostScenario> scenarios(2);
    ASSERT_TRUE(CreateDirectoryA(scenarios[0].dir().File("ChromyxCars.ini.tmp").c_str(), nullptr));
    const std::string readOnly = scenarios[1].dir().File("ChromyxCars.ini.tmp");
    ASSERT_TRUE(support::WriteWholeFile(readOnly, "[OTHER]\r\nX=1\r\n"));
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    for (HostScenario& scenario : scenarios) {
        scenario.Ini(kPlainIni).WaitFor("ChromyxCars.log").Keys(3, 4, {kIndex, kToggle}).Frames(8);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (const HostRun& run : runs) {
        ASSERT_TRUE(run.report.ended);
        EXPECT_EQ(HelpTexts(run), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED"})
            << run.logAfter;
        EXPECT_EQ(run.iniAfter, "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n");
    }
    RemoveDirectoryA(scenarios[0].dir().File("ChromyxCars.ini.tmp").c_str());
}

}  // namespace
}  // namespace e2e
