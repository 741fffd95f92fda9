#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"
#include "tests/support/default_settings_file.hpp"
#include "tests/support/scratch_directory.hpp"

// A full disk, made by the simulated host's WriteFile: every caller in the process meets it
// (the plugin's own writes, the system's profile writer, file copies). Nothing the player had
// is lost, and every failure says so.
namespace e2e {
namespace {

const char kPlainIni[] = "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n[KEYCODES]\r\nTOGGLE=82\r\n";
const char kDiskFullReason[] =
    "(the disk is full; free some space on it); it will be written with the next change that saves";

// The disk refused at least one write that the plugin (or the system for it) made.
bool DiskWasFull(const HostRun& run) {
    return std::any_of(run.report.lines.begin(), run.report.lines.end(),
                       [](const std::string& line) { return line.rfind("disk_full ", 0) == 0; });
}

// No settings file yet, and the disk takes none, or only its start: the player sees the
// error box, no empty or partial file stays to be taken for the player's own, and the next
// start, with room, writes the whole default file.
TEST(FullDiskEndToEnd, TheDefaultFileIsWrittenWholeOrNotAtAll) {
    const int rooms[] = {0, 100};
    std::vector<HostScenario> scenarios(std::size(rooms));
    std::vector<const HostScenario*> list;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        scenarios[i].DiskFull("ChromyxCars.ini", rooms[i]).WaitFor("ChromyxCars.log").Frames(5);
        list.push_back(&scenarios[i]);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("room for " + std::to_string(rooms[i]) + " bytes");
        const HostRun& run = runs[i];
        const std::string dir = scenarios[i].dir().path();
        ASSERT_TRUE(run.report.loaded);
        EXPECT_TRUE(run.report.ended);
        EXPECT_TRUE(DiskWasFull(run));
        ASSERT_EQ(run.report.messageBoxes.size(), 1u);
        EXPECT_EQ(run.report.messageBoxes[0].text,
                  "Failed to create INI file: " + dir + "\\ChromyxCars.ini");
        EXPECT_EQ(run.report.messageBoxes[0].caption, "Error");
        EXPECT_FALSE(run.iniExists) << "left behind: " << run.iniAfter.size() << " bytes";
        EXPECT_TRUE(HasLine(LogLines(run.logAfter),
                            "Settings file " + dir +
                                "\\ChromyxCars.ini: not found and could not be written: the "
                                "defaults are used (README.txt, \"Failed to create INI file\", "
                                "says what to do)"))
            << run.logAfter;

        HostScenario next;
        const HostRun nextRun = next.WorkDir(dir).Frames(5).Run();
        EXPECT_TRUE(nextRun.report.messageBoxes.empty());
        EXPECT_EQ(nextRun.iniAfter, kExpectedDefaultSettingsFile);
    }
}

// The log on a full disk: none at all rather than an empty or a cut one; the plugin works on.
TEST(FullDiskEndToEnd, TheStartLogIsWrittenWholeOrNotAtAll) {
    const int rooms[] = {0, 100};
    std::vector<HostScenario> scenarios(std::size(rooms));
    std::vector<const HostScenario*> list;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        scenarios[i]
            .Ini(kPlainIni)
            .DiskFull("ChromyxCars.log*", rooms[i])
            .Keys(40, 41, {kIndex, kToggle})
            .Frames(45);
        list.push_back(&scenarios[i]);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("room for " + std::to_string(rooms[i]) + " bytes");
        ASSERT_TRUE(runs[i].report.loaded);
        EXPECT_TRUE(runs[i].report.ended);
        EXPECT_TRUE(DiskWasFull(runs[i]));
        EXPECT_FALSE(runs[i].logExists) << runs[i].logAfter.size() << " bytes";
        EXPECT_EQ(HelpTexts(runs[i]), std::vector<std::string>{"Chromyx Cars: ~r~DISABLED"});
    }
}

// A line added after a failed chord meets a full disk part way: the line is taken out again
// and the start's lines stay, as the first run in the same folder wrote them.
TEST(FullDiskEndToEnd, AFailedLogLineLeavesTheEarlierLines) {
    HostScenario first;
    first.Ini(kPlainIni).WaitFor("ChromyxCars.log").Frames(2);
    const HostRun firstRun = first.Run();
    ASSERT_TRUE(firstRun.logExists);
    const int startBytes = static_cast<int>(firstRun.logAfter.size());

    // From frame 0 on, after the start's lines are in: room for 20 bytes of the next line,
    // the one of a chord that another program's lock keeps from the settings file.
    HostScenario second;
    second.WorkDir(first.dir().path())
        .WaitFor("ChromyxCars.log")
        .DiskFull("ChromyxCars.log", startBytes + 20, 0, 100)
        .LockIni(0, 10)
        .Keys(3, 4, {kIndex, kToggle})
        .Frames(10);
    const HostRun run = second.Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_EQ(HelpTexts(run), std::vector<std::string>{"Chromyx Cars: ~r~DISABLED (not saved)"});
    const auto& lines = run.report.lines;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("disk_full 3 main ChromyxCars.log ", 0) == 0 &&
               line.find(" put=20") != std::string::npos;
    })) << "the line's first 20 bytes went in";
    ASSERT_TRUE(run.logExists);
    EXPECT_EQ(run.logAfter, firstRun.logAfter);
}

// The settings file written back on a full disk: all or nothing. The system's writer reports
// success while it cuts the file; the plugin's copy is checked before it takes the file's
// place, so the file stays as it was, and the chord says it was not saved.
TEST(FullDiskEndToEnd, AWriteBackOnAFullDiskLeavesTheFileAsItWas) {
    // 4,090 bytes with LF line ends and room for exactly those: one byte more (ENABLE=false)
    // no longer fits, and a cut would fall into the last key, TOGGLE=84.
    std::string lf = "; Chromyx Cars plugin\n";
    const std::string keys =
        "[CHROMYX]\nENABLE=true\nDELAY=250\n[KEYCODES]\nINDEX=9\nADD=69\nSUB=81\nTOGGLE=84\n";
    while (lf.size() + keys.size() < 4090) {
        lf += "; " +
              std::string(std::min<std::size_t>(57, 4090 - lf.size() - keys.size() - 3), 'x') +
              "\n";
    }
    lf += keys;
    ASSERT_EQ(lf.size(), 4090u);
    std::string defaultOn = kExpectedDefaultSettingsFile;
    defaultOn.replace(defaultOn.find("ENABLE=false"), 12, "ENABLE=true");

    const struct {
        const char* name;
        std::string ini;
        int room;
        std::vector<int> chord;
        std::vector<std::string> helps;
    } cases[] = {
        {"two ADD chords, the default file switched on",
         defaultOn,
         460,
         {kIndex, kAdd},
         {"Color change delay: ~g~300 ~r~(not saved)",
          "Color change delay: ~g~350 ~r~(not saved)"}},
        {"the 4,090-byte LF file, TOGGLE=84",
         lf,
         4090,
         {kIndex, 84},
         // Switching back on asks for what the file holds: nothing to write, so it is saved.
         {"Chromyx Cars: ~r~DISABLED (not saved)", "Chromyx Cars: ~g~ENABLED"}},
        {"no room at all",
         kPlainIni,
         0,
         {kIndex, kSub},
         {"Color change delay: ~r~200 (not saved)", "Color change delay: ~r~150 (not saved)"}},
    };
    std::vector<HostScenario> scenarios(std::size(cases));
    std::vector<const HostScenario*> list;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        scenarios[i]
            .Ini(cases[i].ini)
            .WaitFor("ChromyxCars.log")
            .DiskFull("ChromyxCars.ini*", cases[i].room)
            .Keys(3, 4, cases[i].chord)
            .Keys(7, 8, cases[i].chord)
            .Frames(12);
        list.push_back(&scenarios[i]);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const HostRun& run = runs[i];
        ASSERT_TRUE(run.report.ended);
        EXPECT_TRUE(DiskWasFull(run));
        EXPECT_EQ(HelpTexts(run), cases[i].helps);
        EXPECT_EQ(run.iniAfter, cases[i].ini) << "the file must be as before";
        EXPECT_EQ(support::FileNamesIn(scenarios[i].dir().path()),
                  (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log", "report.txt"}))
            << "the copy is removed";
        // One line with the reason per chord not saved.
        const std::vector<std::string> lines = LogLines(run.logAfter);
        const auto notSaved = std::count_if(
            cases[i].helps.begin(), cases[i].helps.end(),
            [](const std::string& help) { return help.find("(not saved)") != std::string::npos; });
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find(kDiskFullReason) != std::string::npos;
                                }),
                  notSaved)
            << run.logAfter;
    }

    // The next start, with room: the player's key setting is still there.
    HostScenario next;
    const HostRun nextRun = next.WorkDir(scenarios[1].dir().path())
                                .WaitFor("ChromyxCars.log")
                                .Keys(2, 3, {kIndex, 84})
                                .Frames(6)
                                .Run();
    EXPECT_EQ(HelpTexts(nextRun), std::vector<std::string>{"Chromyx Cars: ~r~DISABLED"});
    EXPECT_TRUE(HasLine(LogLines(nextRun.logAfter),
                        "Settings in use: ENABLE=true DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 "
                        "(Q) TOGGLE=84 (T)"));
}

// The disk fills for a few frames only: chords then say so and change nothing in the file;
// once there is room again, the next chord saves its value, and only it.
TEST(FullDiskEndToEnd, OnceThereIsRoomAgainTheNextChordSaves) {
    const HostRun run = HostScenario()
                            .Ini(kPlainIni)
                            .WaitFor("ChromyxCars.log")
                            .DiskFull("ChromyxCars.ini*", 30, 2, 6)
                            .Keys(3, 4, {kIndex, kAdd})
                            .Keys(9, 10, {kIndex, kAdd})
                            .Frames(12)
                            .Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_EQ(HelpTexts(run), (std::vector<std::string>{"Color change delay: ~g~300 ~r~(not saved)",
                                                        "Color change delay: ~g~350"}));
    std::string expected = kPlainIni;
    expected.replace(expected.find("DELAY=250"), 9, "DELAY=350");
    EXPECT_EQ(run.iniAfter, expected);
}

// A settings file with a second name (a hard link, as mod managers make) is written in place, on
// a full disk with room for its present bytes only: whether the disk refuses the write or
// reports it whole while it put in only what fits, the chord is not saved and both names keep
// the file's bytes, which the plugin put back.
TEST(FullDiskEndToEnd, AHardLinkedFileOnAFullDiskKeepsItsBytes) {
    const std::string ini = kPlainIni;
    const bool silents[] = {false, true};
    std::vector<HostScenario> scenarios(std::size(silents));
    std::vector<const HostScenario*> list;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const std::string dir = scenarios[i].dir().path();
        ASSERT_TRUE(support::WriteWholeFile(dir + "\\ChromyxCars.ini", ini));
        ASSERT_TRUE(CreateHardLinkA((dir + "\\second.ini").c_str(),
                                    (dir + "\\ChromyxCars.ini").c_str(), nullptr));
        // ENABLE=false is one byte longer than ENABLE=true.
        scenarios[i]
            .WaitFor("ChromyxCars.log")
            .DiskFull("ChromyxCars.ini", static_cast<int>(ini.size()))
            .Keys(3, 4, {kIndex, kToggle})
            .Frames(8);
        if (silents[i]) scenarios[i].Arg("--disk-full-silent");
        list.push_back(&scenarios[i]);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(silents[i] ? "the write reported whole" : "the write refused");
        const HostRun& run = runs[i];
        const std::string dir = scenarios[i].dir().path();
        ASSERT_TRUE(run.report.ended);
        EXPECT_TRUE(DiskWasFull(run));
        EXPECT_EQ(HelpTexts(run),
                  std::vector<std::string>{"Chromyx Cars: ~r~DISABLED (not saved)"});
        EXPECT_EQ(run.iniAfter, ini);
        EXPECT_EQ(support::ReadWholeFile(dir + "\\second.ini"), ini);
        EXPECT_EQ(support::FileNamesIn(dir),
                  (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log", "report.txt",
                                            "second.ini"}));
    }
}

// A settings file in UTF-16 (as Notepad saves "Unicode"), little and big endian: on a full disk
// (no room, or room for its first 64 bytes) the chord is not saved and the file stays whole;
// with room again the next chord saves, the earlier value with it, in the file's own text.
TEST(FullDiskEndToEnd, AUtf16FileIsWholeAndChangedOrUnchanged) {
    const std::string text =
        "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n[KEYCODES]\r\nINDEX=9\r\nADD=69\r\nSUB=81\r\n"
        "TOGGLE=82\r\n";
    const auto utf16 = [](const std::string& ascii, bool little) {
        std::string bytes = little ? "\xff\xfe" : "\xfe\xff";
        for (const char c : ascii) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
        return bytes;
    };
    std::string after = text;
    after.replace(after.find("ENABLE=true"), 11, "ENABLE=false");
    after.replace(after.find("DELAY=250"), 9, "DELAY=300");
    const struct {
        int room;
        bool little;
    } cases[] = {{0, true}, {64, true}, {0, false}, {64, false}};
    std::vector<HostScenario> scenarios(std::size(cases));
    std::vector<const HostScenario*> list;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        scenarios[i]
            .Ini(utf16(text, cases[i].little))
            .WaitFor("ChromyxCars.log")
            .DiskFull("ChromyxCars.ini*", cases[i].room, 0, 6)
            .Keys(3, 4, {kIndex, kAdd})
            .Keys(9, 10, {kIndex, kToggle})
            .Frames(13);
        list.push_back(&scenarios[i]);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].little ? "little" : "big") + " endian, room for " +
                     std::to_string(cases[i].room) + " bytes");
        const HostRun& run = runs[i];
        ASSERT_TRUE(run.report.ended);
        EXPECT_TRUE(DiskWasFull(run));
        EXPECT_EQ(HelpTexts(run),
                  (std::vector<std::string>{"Color change delay: ~g~300 ~r~(not saved)",
                                            "Chromyx Cars: ~r~DISABLED"}));
        EXPECT_EQ(run.iniAfter, utf16(after, cases[i].little));
        EXPECT_TRUE(
            HasLine(LogLines(run.logAfter), "Saved now: DELAY=300, which was not saved before"))
            << run.logAfter;
        EXPECT_EQ(support::FileNamesIn(scenarios[i].dir().path()),
                  (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log", "report.txt"}));
    }
}

}  // namespace
}  // namespace e2e
