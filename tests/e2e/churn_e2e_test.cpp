#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/host_scenario.hpp"

namespace e2e {
namespace {

// The host removes and creates vehicles all through every frame; freed records are poisoned,
// so a colour write that races the host shows up as a freed or out-of-call write.
HostRun RunChurn(const std::string& plugin, int delayMs) {
    return HostScenario()
        .Plugin(plugin)
        .Ini(EnabledIni(delayMs))
        .Slots("300L")
        .Churn()
        .NoDecoy()
        .IntervalMs(5)
        .DurationMs(1500)
        .Run();
}

class ChurnEndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(ChurnEndToEnd, PassesNeverRaceTheHostsOwnChanges) {
    const HostReport report = RunChurn(PluginPath(), GetParam()).report;
    ASSERT_TRUE(report.ended);
    EXPECT_TRUE(report.faults.empty());
    EXPECT_EQ(report.Total("freed_writes"), 0);
    EXPECT_EQ(report.Total("offwindow_writes"), 0);
    EXPECT_EQ(report.Total("flp_other"), 0);
    EXPECT_GT(report.Total("flp_main"), 0) << "no pass ran";
}

INSTANTIATE_TEST_SUITE_P(Delays, ChurnEndToEnd, ::testing::Values(0, 7));

// The same test, run on the variant that performs the pass on its worker thread, must see
// the race: it shows that the test above can fail.
TEST(ChurnEndToEndSelfCheck, CatchesAPassOnTheWorkerThread) {
    if (WorkerPassPluginPath().empty()) GTEST_SKIP() << "worker-pass variant not built";
    const HostReport report = RunChurn(WorkerPassPluginPath(), 0).report;
    ASSERT_TRUE(report.ended);
    EXPECT_GT(report.Total("flp_other"), 0);
    EXPECT_GT(report.Total("offwindow_writes"), 0);
    RecordProperty("freed_writes", std::to_string(report.Total("freed_writes")));
}

TEST(StartupFailureEndToEnd, UnstartableWorkerLeavesTheHostRunning) {
    const HostRun run =
        HostScenario().FailThreadCreation().Ini(EnabledIni(0)).Slots("LL").Frames(30).Run();
    const HostReport& report = run.report;
    ASSERT_NE(std::find(report.lines.begin(), report.lines.end(), "forced_failure _beginthreadex"),
              report.lines.end());
    ASSERT_TRUE(report.ended) << "the host died";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(report.faults.empty());
    EXPECT_EQ(report.Total("mismatches"), 0);
    EXPECT_EQ(report.Total("callee_bad"), 0);
    EXPECT_EQ(report.siteAtExit, report.siteBefore);
}

}  // namespace
}  // namespace e2e
