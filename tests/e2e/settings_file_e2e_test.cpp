#include <gtest/gtest.h>
#include <windows.h>

#include "tests/e2e/host_scenario.hpp"
#include "tests/support/default_settings_file.hpp"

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

}  // namespace
}  // namespace e2e
