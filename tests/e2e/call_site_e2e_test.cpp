/*
 * Runs a host process through HostScenario with the plugin and checks, from the report it returns,
 * what happened to one call site in the host. The site's bytes are compared at three moments:
 * before the plugin loads, after it loads and at exit. Where a hook is expected the site must
 * change and then return to its first bytes; elsewhere it must stay the same throughout. Frame
 * totals show whether the host's own call kept working meanwhile.
 */
#include <gtest/gtest.h>

#include "tests/e2e/host_scenario.hpp"

namespace e2e {
namespace {

struct BuildCase {
    const char* build;
    // Picks the branch of expectations below; true for 1001 and 1002 only.
    bool hooked;
};

class CallSiteEndToEnd : public ::testing::TestWithParam<BuildCase> {};

// Cycling is on from the file in every build: only a hooked build may touch host memory.
TEST_P(CallSiteEndToEnd, OnlyKnownBuildsAreHookedAndTheSiteIsRestoredAtExit) {
    const BuildCase& c = GetParam();
    const HostRun run =
        HostScenario().Build(c.build).Ini(EnabledIni(0)).Slots("LL").Frames(25).Run();
    const HostReport& report = run.report;

    // A fatal check, so nothing below is judged on a run that did not load or finish.
    ASSERT_TRUE(report.loaded);
    ASSERT_TRUE(report.ended);
    // E8 is the x86 opcode of a near relative call, so the site starts out as a call.
    EXPECT_EQ(report.siteBefore.substr(0, 2), "E8");
    // The host got the callee's own value back in every frame, the callee ran once a frame.
    EXPECT_EQ(report.Total("mismatches"), 0);
    EXPECT_EQ(report.Total("callee_bad"), 0);
    EXPECT_EQ(report.siteAtExit, report.siteBefore) << "site not restored after destruction";
    if (c.hooked) {
        EXPECT_NE(report.siteAfterLoad, report.siteBefore);
        // Together with the inequality above: the bytes differ but still begin with E8, so the
        // site remains a near call with another target.
        EXPECT_EQ(report.siteAfterLoad.substr(0, 2), "E8");
        EXPECT_EQ(report.siteTargetAfterLoad, "plugin");
        EXPECT_FALSE(report.colourChanges.empty());
        EXPECT_GT(report.Total("flp_main"), 0);
    } else {
        EXPECT_EQ(report.siteAfterLoad, report.siteBefore);
        EXPECT_TRUE(report.colourChanges.empty());
        EXPECT_TRUE(report.playerLookups.empty());
    }
    // These stand outside the branch, so hooked builds must meet them too.
    EXPECT_EQ(report.Total("flp_other"), 0);
    EXPECT_EQ(report.Total("decoy_writes"), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, CallSiteEndToEnd,
                         ::testing::Values(BuildCase{"1001", true}, BuildCase{"1002", true},
                                           BuildCase{"1011", false}, BuildCase{"1101", false},
                                           BuildCase{"1111", false}, BuildCase{"3200", false},
                                           BuildCase{"3210", false}, BuildCase{"none", false}),
                         [](const ::testing::TestParamInfo<BuildCase>& info) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here; "1001" becomes build_1001.
                             return std::string("build_") + info.param.build;
                         });

TEST(CallSiteRebasedEndToEnd, HooksTheTranslatedSiteOfAHostAtAnotherBase) {
    const HostRun run = HostScenario()
                            .Host(RebasedHostPath())
                            .Build("1002")
                            .Ini(EnabledIni(0))
                            .Slots("LL")
                            .Frames(25)
                            .Run();
    const HostReport& report = run.report;

    ASSERT_TRUE(report.loaded);
    ASSERT_TRUE(report.ended);
    // Without this, a host loaded at the usual 0x400000 would pass and prove nothing about
    // translating the address.
    EXPECT_NE(report.base, "0x400000");
    EXPECT_EQ(report.siteTargetAfterLoad, "plugin");
    EXPECT_EQ(report.Total("mismatches"), 0);
    EXPECT_EQ(report.Total("callee_bad"), 0);
    EXPECT_FALSE(report.colourChanges.empty());
    EXPECT_EQ(report.siteAtExit, report.siteBefore);
}

// Another program rewrote the call site first: the plugin leaves it as it found it, and the
// host runs its own callee every frame as before.
TEST(CallSiteTakenEndToEnd, ASiteThatHoldsNoCallIsLeftAlone) {
    const HostRun run = HostScenario()
                            .SiteTaken()
                            .Ini(EnabledIni(0))
                            .Slots("LL")
                            .Keys(5, 7, {kIndex, kToggle})
                            .Frames(25)
                            .Run();
    const HostReport& report = run.report;

    ASSERT_TRUE(report.loaded);
    ASSERT_TRUE(report.ended);
    EXPECT_EQ(run.exitCode, 0);
    // Confirms the scenario took effect; a site still starting with E8 would make this the
    // ordinary case.
    EXPECT_NE(report.siteBefore.substr(0, 2), "E8");
    EXPECT_EQ(report.siteAfterLoad, report.siteBefore);
    EXPECT_EQ(report.siteAtExit, report.siteBefore);
    EXPECT_EQ(report.Total("mismatches"), 0);
    EXPECT_EQ(report.Total("callee_bad"), 0);
    EXPECT_TRUE(report.faults.empty());
    EXPECT_TRUE(report.colourChanges.empty());
    EXPECT_TRUE(report.helpTexts.empty());
    // The same text that went in must come out, although the scenario supplies keys.
    EXPECT_EQ(run.iniAfter, EnabledIni(0)) << "no chord answered";
}

}  // namespace
}  // namespace e2e
