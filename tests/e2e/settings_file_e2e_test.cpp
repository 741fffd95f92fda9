#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"
#include "tests/support/default_settings_file.hpp"
#include "tests/support/scratch_directory.hpp"

namespace e2e {
namespace {

constexpr int kIndexKey = 9;
constexpr int kToggleKey = 82;

// Under Wine, Linux's /sys refuses new files even to root.
const char kUnwritableDir[] = "Z:\\sys";

bool CanCreateFileIn(const std::string& dir) {
    const std::string path = dir + "\\chromyx-e2e-probe.tmp";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    DeleteFileA(path.c_str());
    return true;
}

TEST(SettingsFileEndToEnd, WritesTheDefaultFileWhenNoneExistsAndStaysOff) {
    const HostRun run = HostScenario().Frames(20).Run();

    ASSERT_TRUE(run.report.loaded);
    ASSERT_TRUE(run.iniExists);
    EXPECT_EQ(run.iniAfter, std::string(kExpectedDefaultSettingsFile));
    EXPECT_TRUE(run.report.messageBoxes.empty());
    EXPECT_TRUE(run.report.ended);
    // ENABLE=false: nothing in the host is touched.
    EXPECT_TRUE(run.report.colourChanges.empty());
    EXPECT_TRUE(run.report.playerLookups.empty());
}

TEST(SettingsFileEndToEnd, UnwritableDirectoryShowsOneErrorAndKeepsDefaults) {
    if (CanCreateFileIn(kUnwritableDir)) GTEST_SKIP() << kUnwritableDir << " is writable here";
    // The default chord (Tab + R) switches cycling on: the key codes are the defaults.
    const HostRun run = HostScenario()
                            .WorkDir(kUnwritableDir)
                            .Keys(5, 6, {kIndexKey, kToggleKey})
                            .Frames(150)
                            .Run();

    ASSERT_TRUE(run.report.loaded);
    EXPECT_TRUE(run.report.ended) << "the host must keep running";
    ASSERT_EQ(run.report.messageBoxes.size(), 1u);
    EXPECT_EQ(run.report.messageBoxes[0].caption, "Error");
    EXPECT_EQ(run.report.messageBoxes[0].text,
              "Failed to create INI file: Z:\\sys\\ChromyxCars.ini");
    EXPECT_EQ(run.report.messageBoxes[0].flags, 0x10u);
    EXPECT_FALSE(run.iniExists);
    EXPECT_FALSE(run.logExists) << "nor a log";

    ASSERT_EQ(run.report.helpTexts.size(), 1u);
    // Switched on, but the write-back has nowhere to go either.
    EXPECT_EQ(run.report.helpTexts[0].text, "Chromyx Cars: ~g~ENABLED ~r~(not saved)");
    EXPECT_EQ(run.report.helpTexts[0].frame, 5);
    // Off until the chord (ENABLE default false), then the first pass writes 127.
    ASSERT_FALSE(run.report.colourChanges.empty());
    EXPECT_GE(run.report.colourChanges.front().frame, 5);
    EXPECT_EQ(run.report.colourChanges.front().colours[0], 127);
}

// The settings file's attributes as the player set them (Wine keeps hidden and system in an
// extended attribute of the file, read-only in its mode): a hidden or a hidden system file
// stays so through Tab+R and Tab+E, a read-only one is not written and the chords say so; no
// copy is left beside it.
TEST(SettingsFileEndToEnd, ASaveKeepsTheFilesAttributesAndLeavesAReadOnlyFileAlone) {
    const std::string ini = "[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n";
    const std::string saved = "[CHROMYX]\r\nENABLE=true\r\nDELAY=300\r\n";
    const struct {
        int attributes;
        const char* reported;
        bool readOnly;
    } cases[] = {{0x22, "ini_attributes 0x22", false},
                 {0x26, "ini_attributes 0x26", false},
                 {0x21, "ini_attributes 0x21", true}};
    std::vector<HostScenario> scenarios(std::size(cases));
    std::vector<const HostScenario*> list;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        scenarios[i]
            .Ini(ini)
            .Arg("--ini-attributes", std::to_string(cases[i].attributes))
            .WaitFor("ChromyxCars.log")
            .Keys(3, 4, {kIndexKey, kToggleKey})
            .Keys(7, 8, {kIndexKey, 69})
            .Frames(12);
        list.push_back(&scenarios[i]);
    }
    const std::vector<HostRun> runs = RunAll(list);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].reported);
        const HostRun& run = runs[i];
        ASSERT_TRUE(run.report.ended);
        EXPECT_TRUE(HasLine(run.report.lines, cases[i].reported));
        EXPECT_EQ(support::FileNamesIn(scenarios[i].dir().path()),
                  (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.log", "report.txt"}));
        if (!cases[i].readOnly) {
            EXPECT_EQ(HelpTexts(run), (std::vector<std::string>{"Chromyx Cars: ~g~ENABLED",
                                                                "Color change delay: ~g~300"}));
            EXPECT_EQ(run.iniAfter, saved);
            continue;
        }
        EXPECT_EQ(HelpTexts(run),
                  (std::vector<std::string>{"Chromyx Cars: ~g~ENABLED ~r~(not saved)",
                                            "Color change delay: ~g~300 ~r~(not saved)"}));
        EXPECT_EQ(run.iniAfter, ini);
        EXPECT_TRUE(HasLine(LogLines(run.logAfter),
                            "Not saved: ENABLE=true (the settings file is read-only; clear the "
                            "Read-only box in its Properties); it will be written with the next "
                            "change that saves"))
            << run.logAfter;
    }
}

}  // namespace
}  // namespace e2e
