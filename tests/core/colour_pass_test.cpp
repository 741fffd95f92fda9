/*
 * Checks the colour sequence and the pass that writes a colour into the vehicle records. The pass
 * tests change a FakeHost's flags, pool or player, run RecolourVehicles and read the bytes back
 * from the test's own memory.
 */
#include "src/colours/colour_pass.hpp"

#include <gtest/gtest.h>

#include "fake_host.hpp"

namespace {

TEST(ColourSequence, RunsFrom127To228AndRound) {
    std::int32_t colour = kFirstColour;
    // 101 steps from 127 end at 228, the last colour before the wrap.
    for (int step = 0; step < 101; ++step) colour = NextColour(colour);
    EXPECT_EQ(colour, 228);
    EXPECT_EQ(NextColour(colour), 127);
}

TEST(RecolourVehicles, WritesAllFourBytesOfLiveSlotsOnly) {
    FakeHost host(6);
    // A negative flag marks a slot that is not live: -128 and -1 leave slots 1 and 3 at 0.
    host.flags_ = {0, -128, 127, -1, 0, 0x7f};
    host.pool_.slotFlags = host.flags_.data();
    RecolourVehicles(200);
    const bool live[] = {true, false, true, false, true, true};
    for (int slot = 0; slot < 6; ++slot)
        for (int byte = 0; byte < 4; ++byte)
            EXPECT_EQ(host.colour(slot, byte), live[slot] ? 200 : 0) << slot << "/" << byte;
    // Nothing outside the colour bytes.
    EXPECT_EQ(host.record(0)[game::kVehicleColourOffset - 1], 0);
    EXPECT_EQ(host.record(0)[game::kVehicleColourOffset + 4], 0);
}

TEST(RecolourVehicles, NullRecordIsSkipped) {
    FakeHost host(1);
    host.pool_.objects = nullptr;  // slot 0 then lies at address 0
    RecolourVehicles(150);         // must not fault
    EXPECT_EQ(host.colour(0, 0), 0);
}

TEST(RecolourVehicles, NonPositiveSlotCountWritesNothing) {
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        FakeHost host(2);
        host.pool_.slotCount = count;
        RecolourVehicles(130);
        EXPECT_EQ(host.colour(0, 0), 0) << count;
        EXPECT_EQ(host.colour(1, 3), 0) << count;
    }
}

TEST(RecolourVehicles, WithoutLocalPlayerThePoolIsNeverRead) {
    FakeHost host(2);
    host.localPlayer = 0;
    host.poolPointer_ = nullptr;  // a read of the pool would fault
    game::HostInterface noPool = game::HostOverride::Current();
    noPool.vehiclePoolPointer = nullptr;
    // Declared after the host, so it is destroyed before it.
    const game::HostOverride override(noPool);
    RecolourVehicles(127);
    // The one lookup shows that the pass ran and got as far as asking for the player.
    EXPECT_EQ(host.lookups, 1);
}

}  // namespace
