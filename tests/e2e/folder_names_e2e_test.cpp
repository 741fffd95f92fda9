#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "release/version.hpp"
#include "tests/e2e/host_scenario.hpp"
#include "tests/support/default_settings_file.hpp"
#include "tests/support/scratch_directory.hpp"

// The game's folder as players have it: any name, however long, and an old log that another
// program holds open. The host runs in a real folder of that name; every file the plugin
// reads or writes must be the one in that folder.
namespace e2e {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr unsigned kWesternCodePage = 1252;

// The names in a folder (UTF-8), without "." and "..".
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(support::Utf16Path(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(length), '\0');
        WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8.data(), length, nullptr, nullptr);
        utf8.pop_back();
        names.insert(utf8);
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
    return names;
}

bool MakeFolder(const std::string& path) {
    return CreateDirectoryW(support::Utf16Path(path).c_str(), nullptr) != FALSE;
}

// The host's ANSI code page is the Western one, as on a player's Western Windows: Wine takes
// it from the locale of the host's own process, and falls back to it where the locale is not
// installed.
HostScenario& Western(HostScenario& scenario) {
    return scenario.Env("LC_ALL", "en_US.UTF-8").Env("LANG", "en_US.UTF-8");
}

std::string StartOf(const HostRun& run) {
    for (const std::string& line : run.report.lines) {
        if (line.rfind("start ", 0) == 0) return line;
    }
    return {};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Folders whose names the Western code page cannot hold, or holds only as another name
// ("Łódź gry" best fits "Lódz gry", which exists beside it): a fresh start writes the default
// file there, a start with a file reads it, and each chord saves into it. The folder of the
// other name stays empty, and the log names the folder as the system does.
TEST(FolderNamesEndToEnd, AnyFolderNameHoldsTheFilesAndNothingGoesElsewhere) {
    struct Case {
        const char* name;
        const char* folder;
        const char* bestFit;  // a folder made beside it; null: none
        bool withFile;
    };
    const Case cases[] = {
        {"Cyrillic, fresh", "Игры и моды", nullptr, false},
        {"Cyrillic, with a file", "Игры и моды", nullptr, true},
        {"CJK, fresh", "ゲーム フォルダ", nullptr, false},
        {"CJK, with a file", "ゲーム フォルダ", nullptr, true},
        {"best fit, fresh", "Łódź gry", "Lódz gry", false},
        {"best fit, with a file", "Łódź gry", "Lódz gry", true},
    };
    const std::string kFile = "[CHROMYX]\r\nENABLE=false\r\nDELAY=100\r\n";
    std::vector<HostScenario> scenarios(std::size(cases));
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        HostScenario& scenario = scenarios[i];
        const std::string folder = scenario.dir().File(c.folder);
        ASSERT_TRUE(MakeFolder(folder)) << c.name;
        if (c.bestFit != nullptr) {
            ASSERT_TRUE(MakeFolder(scenario.dir().File(c.bestFit)));
        }
        Western(scenario).WorkDir(folder).WaitFor("ChromyxCars.log");
        if (c.withFile) scenario.Ini(kFile);
        // On, then a longer pause.
        scenario.Keys(3, 4, {kIndex, kToggle}).Keys(7, 8, {kIndex, kAdd}).Frames(12);
        folders.push_back(folder);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (const HostRun& run : runs) {
        if (StartOf(run).find(" acp=" + std::to_string(kWesternCodePage)) == std::string::npos) {
            GTEST_SKIP() << "the host's ANSI code page is not the Western one here: "
                         << StartOf(run);
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        const HostRun& run = runs[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run.report.ended);
        EXPECT_TRUE(run.report.messageBoxes.empty());
        const std::string delay = c.withFile ? "150" : "300";
        EXPECT_EQ(HelpTexts(run),
                  (std::vector<std::string>{
                      "Chromyx Cars: ~g~ENABLED",
                      std::string("Color change delay: ~") + (c.withFile ? "r~" : "g~") + delay}));
        const std::string expectedFile =
            c.withFile
                ? "[CHROMYX]\r\nENABLE=true\r\nDELAY=150\r\n"
                : Replaced(Replaced(kExpectedDefaultSettingsFile, "ENABLE=false", "ENABLE=true"),
                           "DELAY=250", "DELAY=300");
        EXPECT_EQ(run.iniAfter, expectedFile);
        EXPECT_EQ(FilesIn(folders[i]),
                  (std::set<std::string>{"ChromyxCars.ini", "ChromyxCars.log"}));
        if (c.bestFit != nullptr) {
            EXPECT_EQ(FilesIn(scenarios[i].dir().File(c.bestFit)), std::set<std::string>{});
        }

        // UTF-8, marked so that every editor shows the folder's name right.
        const bool marked = run.logAfter.rfind(kByteOrderMark, 0) == 0;
        EXPECT_TRUE(marked) << run.logAfter;
        const std::vector<std::string> lines =
            LogLines(run.logAfter.substr(marked ? std::size(kByteOrderMark) - 1 : 0));
        if (lines.empty()) {
            ADD_FAILURE() << "no log";
            continue;
        }
        EXPECT_EQ(lines[0], std::string("Chromyx Cars ") + kChromyxVersion);
        const std::string state =
            c.withFile ? "found" : "not found, written fresh with the defaults";
        EXPECT_TRUE(HasLine(lines, "Settings file " + folders[i] + "\\ChromyxCars.ini: " + state))
            << run.logAfter;
        EXPECT_TRUE(HasLine(lines, std::string("Settings in use: ENABLE=false DELAY=") +
                                       (c.withFile ? "100" : "250") +
                                       " INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) TOGGLE=82 (R)"))
            << run.logAfter;
        EXPECT_TRUE(HasLine(lines, "This log: " + folders[i] + "\\ChromyxCars.log"));
    }
}

// A folder so deep that the settings file's full name is longer than the profile calls take:
// the defaults are in force, the file there is neither read nor written (nor any file of
// another name made), each chord says "(not saved)", and the log says why.
TEST(FolderNamesEndToEnd, ASettingsNameTooLongForWindowsIsLeftAloneAndSaidSo) {
    HostScenario scenario;
    const std::string base = scenario.dir().path() + "\\";
    // The full name of the settings file is 262 characters: three more than the calls take.
    const std::size_t kFullLength = 262;
    const std::string fileName = "\\ChromyxCars.ini";
    ASSERT_LT(base.size() + fileName.size(), kFullLength - 10);
    const std::string folder = base + std::string(kFullLength - fileName.size() - base.size(), 'd');
    ASSERT_TRUE(MakeFolder(folder));
    const std::string kFile = "[CHROMYX]\r\nENABLE=true\r\nDELAY=100\r\n";
    const HostRun run = scenario.WorkDir(folder)
                            .Ini(kFile)
                            .WaitFor("ChromyxCars.log")
                            .Keys(3, 4, {kIndex, kToggle})
                            .Frames(8)
                            .Run();
    ASSERT_TRUE(run.report.ended);
    EXPECT_TRUE(run.report.messageBoxes.empty());
    EXPECT_EQ(HelpTexts(run), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED ~r~(not saved)"});
    EXPECT_EQ(run.iniAfter, kFile);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"ChromyxCars.ini", "ChromyxCars.log"}));
    const std::vector<std::string> lines = LogLines(run.logAfter);
    EXPECT_TRUE(HasLine(lines, "Settings file " + folder +
                                   "\\ChromyxCars.ini: its full name is too long for Windows' "
                                   "settings functions (262 characters, at most 259): the "
                                   "defaults are used, the file is not read and no change can be "
                                   "saved (move the game to a folder with a shorter path)"))
        << run.logAfter;
    EXPECT_TRUE(HasLine(lines,
                        "Settings in use: ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 "
                        "(Q) TOGGLE=82 (R)"));
    // The log itself has no such limit: its name takes the system's long-name prefix.
    EXPECT_TRUE(HasLine(lines, "This log: " + folder + "\\ChromyxCars.log")) << run.logAfter;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "Not saved: ENABLE=true (the settings file's full name is too long for Windows; "
              "move the game to a folder with a shorter path); no change is saved this session");
}

// The same folder with no settings file yet: none can be made, so the player sees the box that
// any failure to create the file shows, and the game goes on with the defaults.
TEST(FolderNamesEndToEnd, NoSettingsFileUnderANameTooLongShowsTheCreateBox) {
    HostScenario scenario;
    const std::string base = scenario.dir().path() + "\\";
    const std::size_t kFullLength = 262;
    const std::string fileName = "\\ChromyxCars.ini";
    const std::string folder = base + std::string(kFullLength - fileName.size() - base.size(), 'd');
    ASSERT_TRUE(MakeFolder(folder));
    const HostRun run = scenario.WorkDir(folder).WaitFor("ChromyxCars.log").Frames(4).Run();
    ASSERT_TRUE(run.report.ended);
    ASSERT_EQ(run.report.messageBoxes.size(), 1u);
    EXPECT_EQ(run.report.messageBoxes[0].text, "Failed to create INI file: " + folder + fileName);
    EXPECT_EQ(run.report.messageBoxes[0].caption, "Error");
    EXPECT_EQ(run.report.messageBoxes[0].flags, 0x10u);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"ChromyxCars.log"}));
    EXPECT_TRUE(HasLine(LogLines(run.logAfter),
                        "Settings in use: ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 "
                        "(Q) TOGGLE=82 (R)"))
        << run.logAfter;
}

// Where the system cannot give the full path, the files keep their names relative to the
// current folder, which is still the one the game started in: the default file is written
// there and the chords save into it; the log names them as they are named.
TEST(FolderNamesEndToEnd, WithoutAFullPathTheRelativeNamesAreKept) {
    HostScenario scenario;
    const HostRun run = scenario.Arg("--fail-full-path")
                            .WaitFor("ChromyxCars.log")
                            .Keys(3, 4, {kIndex, kToggle})
                            .Frames(8)
                            .Run();
    ASSERT_TRUE(run.report.ended);
    ASSERT_TRUE(HasLine(run.report.lines, "forced_failure GetFullPathNameW"));
    EXPECT_TRUE(run.report.messageBoxes.empty());
    EXPECT_EQ(HelpTexts(run), std::vector<std::string>{"Chromyx Cars: ~g~ENABLED"});
    EXPECT_EQ(run.iniAfter, Replaced(kExpectedDefaultSettingsFile, "ENABLE=false", "ENABLE=true"));
    const std::vector<std::string> lines = LogLines(run.logAfter);
    EXPECT_TRUE(HasLine(
        lines, "Settings file .\\ChromyxCars.ini: not found, written fresh with the defaults"))
        << run.logAfter;
    EXPECT_TRUE(HasLine(lines, "This log: .\\ChromyxCars.log"));
}

// The previous start's log held open by another program that never shares its deletion (a
// log viewer): what the player finds is this start's log. Where that program lets the file be
// written, this start's lines replace the old ones in place; where not, they go beside it
// under the name the README gives, and their first line says why. Where the program lets go
// after the load but before the worker writes, the second try removes the old log and this
// start's takes its name. Failures later in the session reach the same file.
TEST(FolderNamesEndToEnd, AnOldLogHeldOpenGivesWayToThisStartsLog) {
    const char kOldLog[] = "Chromyx Cars 0.9\r\nthe previous start\r\n";
    const std::string kBesideLine =
        "This start's log is ChromyxCars.new.log, not ChromyxCars.log: another program (a log "
        "viewer?) holds ChromyxCars.log open, so the previous start's log could be neither "
        "removed nor replaced. Close that program; the next start writes ChromyxCars.log again.";
    struct Case {
        const char* sharing;
        const char* logName;  // where this start's log is found
        bool oldLogStays;     // the old log keeps its lines
        // The old log's bytes. Empty where this start's log takes its name without emptying
        // it first, so that the host knows when this start's is there.
        const char* oldLog;
    };
    const Case cases[] = {
        {"read", "ChromyxCars.new.log", true, kOldLog},
        {"read-write", "ChromyxCars.log", false, kOldLog},
        {"read-until-thread", "ChromyxCars.log", false, ""},
    };
    std::vector<HostScenario> scenarios(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        HostScenario& scenario = scenarios[i];
        ASSERT_TRUE(
            support::WriteWholeFile(scenario.dir().File("ChromyxCars.log"), cases[i].oldLog));
        // A log left beside by an earlier start is never taken for this one's.
        ASSERT_TRUE(support::WriteWholeFile(scenario.dir().File("ChromyxCars.new.log"),
                                            "Chromyx Cars 0.8\r\nan earlier start\r\n"));
        scenario.Ini("[CHROMYX]\r\nENABLE=false\r\n")
            .Arg("--hold-log", cases[i].sharing)
            .Arg("--wait-for-text", cases[i].logName)
            .LockIni(0, 10)
            .Keys(3, 4, {kIndex, kToggle})
            .Frames(12);
    }
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.sharing);
        const HostRun& run = runs[i];
        ASSERT_TRUE(run.report.ended);
        ASSERT_TRUE(HasLine(run.report.lines, std::string("log_hold held ") + c.sharing));
        const std::string dir = scenarios[i].dir().path();
        const std::string oldLog =
            support::ReadWholeFile(scenarios[i].dir().File("ChromyxCars.log")).value_or("");
        const std::string log =
            support::ReadWholeFile(scenarios[i].dir().File(c.logName)).value_or("");
        if (c.oldLogStays) {
            EXPECT_EQ(oldLog, c.oldLog);
        } else {
            EXPECT_FALSE(support::ReadWholeFile(scenarios[i].dir().File("ChromyxCars.new.log")));
        }
        std::vector<std::string> lines = LogLines(log);
        if (c.oldLogStays) {
            ASSERT_FALSE(lines.empty()) << log;
            EXPECT_EQ(lines[0], kBesideLine);
            lines.erase(lines.begin());
        }
        ASSERT_FALSE(lines.empty()) << log;
        EXPECT_EQ(lines[0], std::string("Chromyx Cars ") + kChromyxVersion) << log;
        EXPECT_TRUE(HasLine(lines, std::string("This log: ") + dir + "\\" + c.logName)) << log;
        EXPECT_EQ(lines.back(),
                  "Not saved: ENABLE=true (another program has the settings file open; close it); "
                  "it will be written with the next change that saves");
    }
}

// The same held log, the host ending right after the load, before the worker writes: where the
// program holding it lets it be written, the previous start's lines are gone at once.
TEST(FolderNamesEndToEnd, AnOldLogHeldOpenIsEmptiedAtTheLoadWhereItCanBe) {
    HostScenario scenario;
    ASSERT_TRUE(support::WriteWholeFile(scenario.dir().File("ChromyxCars.log"),
                                        "Chromyx Cars 0.9\r\nthe previous start\r\n"));
    const HostRun run = scenario.Ini("[CHROMYX]\r\nENABLE=false\r\n")
                            .Arg("--hold-log", "read-write")
                            .ExitAfterLoad()
                            .Run();
    ASSERT_TRUE(HasLine(run.report.lines, "exit_after_load"));
    ASSERT_TRUE(HasLine(run.report.lines, "log_hold held read-write"));
    // Empty, or this start's whole (the worker may have come first).
    if (!run.logAfter.empty()) {
        EXPECT_EQ(run.logAfter.rfind(std::string("Chromyx Cars ") + kChromyxVersion + "\r\n", 0),
                  0u)
            << run.logAfter;
    }
    EXPECT_EQ(run.logAfter.find("the previous start"), std::string::npos);
}

}  // namespace
}  // namespace e2e
