#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/host_scenario.hpp"

namespace e2e {
namespace {

constexpr int kTab = 9;
constexpr int kR = 82;

bool HasLine(const HostReport& report, const std::string& line) {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

// Faults of the exit-time code: the loader catches them, so they end neither the host nor
// its exit code.
std::vector<std::string> ExitFaults(const HostReport& report) {
    std::vector<std::string> faults;
    for (const std::string& line : report.lines) {
        if (line.rfind("exit_fault ", 0) == 0) faults.push_back(line);
    }
    return faults;
}

// The host's code stays execute-read and VirtualProtect fails, so any write to it would fault.
// Cycling is on from the file and Tab+R is pressed, so a served pass or an answered chord
// would show.
HostRun RunRefused(const std::string& when) {
    return HostScenario()
        .FailProtection(when)
        .Ini(EnabledIni(0))
        .Slots("LL")
        .Keys(10, 12, {kTab, kR})
        .Frames(30)
        .Run();
}

TEST(ProtectionEndToEnd, RefusedBeforeLoadLeavesTheHostItsOwnCall) {
    const HostRun run = RunRefused("load");
    const HostReport& report = run.report;

    ASSERT_TRUE(HasLine(report, "forced_failure VirtualProtect"));
    ASSERT_TRUE(report.loaded) << "the plugin's load failed";
    ASSERT_TRUE(report.ended) << "the host died";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(report.faults.empty()) << (report.faults.empty() ? "" : report.faults[0]);
    EXPECT_EQ(report.siteAfterLoad, report.siteBefore);
    EXPECT_EQ(report.siteTargetAfterLoad, "host");
    EXPECT_EQ(report.siteAtExit, report.siteBefore);
    EXPECT_EQ(ExitFaults(report), std::vector<std::string>{});
    EXPECT_EQ(report.Total("mismatches"), 0);
    EXPECT_EQ(report.Total("callee_bad"), 0);
    // As in an unrecognised build: no pass served, no chord answered.
    EXPECT_TRUE(report.colourChanges.empty());
    EXPECT_TRUE(report.playerLookups.empty());
    EXPECT_TRUE(report.helpTexts.empty());
}

TEST(ProtectionEndToEnd, RefusedOnlyAtExitSkipsTheRestoreWithoutCrashing) {
    const HostRun run = RunRefused("exit");
    const HostReport& report = run.report;

    ASSERT_TRUE(report.loaded);
    ASSERT_TRUE(report.ended);
    ASSERT_TRUE(HasLine(report, "forced_failure VirtualProtect"));
    EXPECT_EQ(report.siteTargetAfterLoad, "plugin");
    EXPECT_FALSE(report.colourChanges.empty()) << "the hook did not work before exit";
    EXPECT_FALSE(report.helpTexts.empty());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(report.faults.empty()) << (report.faults.empty() ? "" : report.faults[0]);
    EXPECT_EQ(ExitFaults(report), std::vector<std::string>{});
    // The write it could not make was skipped: the site still holds the plugin's CALL.
    EXPECT_EQ(report.siteAtExit, report.siteAfterLoad);
}

}  // namespace
}  // namespace e2e
