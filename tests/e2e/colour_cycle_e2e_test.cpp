#include <gtest/gtest.h>

#include "tests/e2e/host_scenario.hpp"

namespace e2e {
namespace {

// Every run must end with the host alive and no colour written at the wrong moment or place.
void ExpectCleanRun(const HostReport& report) {
    EXPECT_TRUE(report.ended);
    EXPECT_TRUE(report.faults.empty()) << (report.faults.empty() ? "" : report.faults[0]);
    EXPECT_EQ(report.Total("freed_writes"), 0);
    EXPECT_EQ(report.Total("offwindow_writes"), 0);
    EXPECT_EQ(report.Total("decoy_writes"), 0);
    EXPECT_EQ(report.Total("flp_other"), 0);
    EXPECT_EQ(report.Total("mismatches"), 0);
}

TEST(ColourCycleEndToEnd, RecoloursLiveVehiclesThroughTheCycleOnceAPlayerExists) {
    constexpr int kPlayerFrom = 10;
    // Slots: live (flag 0), free (0x80), live (0x7F), free (0xFF), live.
    const HostRun run = HostScenario()
                            .Ini(EnabledIni(0))
                            .Slots("LFlfL")
                            .PlayerFrom(kPlayerFrom)
                            .Frames(kPlayerFrom + 125)
                            .Run();
    const HostReport& report = run.report;
    ExpectCleanRun(report);

    // Before the player exists the pool is unreadable (a read would be a fault), yet the
    // player is looked up, from the host's thread, and the number advances.
    bool lookedUpEarly = false;
    for (const auto& lookup : report.playerLookups) {
        EXPECT_EQ(lookup.argument, -1);
        EXPECT_TRUE(lookup.onMainThread);
        if (lookup.frame < kPlayerFrom) {
            lookedUpEarly = true;
            EXPECT_FALSE(lookup.found);
        }
    }
    EXPECT_TRUE(lookedUpEarly);

    EXPECT_TRUE(report.ChangesOfSlot(1).empty());
    EXPECT_TRUE(report.ChangesOfSlot(3).empty());
    const auto first = report.ChangesOfSlot(0);
    ASSERT_GT(first.size(), 103u) << "too few passes to see the wrap";
    EXPECT_GE(first.front().frame, kPlayerFrom);
    EXPECT_GT(first.front().colours[0], 127) << "the number did not advance without a player";
    bool wrapped = false;
    for (int slot : {0, 2, 4}) {
        const auto changes = report.ChangesOfSlot(slot);
        ASSERT_EQ(changes.size(), first.size()) << "slot " << slot;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const ColourChange& change = changes[i];
            EXPECT_TRUE(change.insideHookedCall);
            EXPECT_EQ(change.frame, first[i].frame);
            for (int colour : change.colours) EXPECT_EQ(colour, first[i].colours[0]);
            if (i > 0) {
                EXPECT_EQ(change.colours[0], NextColour(changes[i - 1].colours[0]))
                    << "slot " << slot << " change " << i;
                wrapped = wrapped || changes[i - 1].colours[0] == 228;
            }
        }
    }
    EXPECT_TRUE(wrapped);
}

TEST(ColourCycleEndToEnd, NonPositiveSlotCountsAreNeverWalkedButTheNumberAdvances) {
    constexpr int kPositiveFrom = 40;
    const HostRun run = HostScenario()
                            .Ini(EnabledIni(0))
                            .Slots("LLL")
                            .Count(0)
                            .CountAt(20, -5)
                            .CountAt(kPositiveFrom, 3)
                            .Frames(kPositiveFrom + 10)
                            .Run();
    ExpectCleanRun(run.report);
    ASSERT_FALSE(run.report.colourChanges.empty());
    EXPECT_GE(run.report.colourChanges.front().frame, kPositiveFrom);
    EXPECT_GT(run.report.colourChanges.front().colours[0], 127 + 20);
}

TEST(ColourCycleEndToEnd, NullRecordIsSkipped) {
    // Slot 0 of a pool whose objects pointer is null: a write would fault the host.
    const HostRun run = HostScenario().Ini(EnabledIni(0)).Slots("L").NullObjects().Frames(30).Run();
    ExpectCleanRun(run.report);
    EXPECT_GT(run.report.Total("flp_main"), 0) << "no pass ran";
}

}  // namespace
}  // namespace e2e
