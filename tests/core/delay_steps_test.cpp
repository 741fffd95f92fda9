/*
 * Checks how the delay is raised and lowered: in steps of 1 up to 10, of 5 up to 50 and of 50
 * beyond.
 */
#include "src/keys/delay_steps.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DelaySteps, AddAndSubByRange) {
    // On a boundary the direction picks the step: 10 goes up to 15 but down to 9. Lowering stops
    // at 0, and raising stops at 2147483647.
    const struct {
        std::int32_t before, add, sub;
    } cases[] = {
        {-20, -19, -20},
        {-1, 0, -1},
        {0, 1, 0},
        {1, 2, 0},
        {9, 10, 8},
        {10, 15, 9},
        {11, 16, 6},
        {49, 54, 44},
        {50, 100, 45},
        {51, 101, 1},
        {55, 105, 5},
        {250, 300, 200},
        {300, 350, 250},
        {2147483600, 2147483647, 2147483550},
        {2147483647, 2147483647, 2147483597},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddDelayStep(c.before), c.add) << c.before;
        EXPECT_EQ(SubDelayStep(c.before), c.sub) << c.before;
    }
}

TEST(DelaySteps, StepsUndoEachOtherFromTheDefault) {
    std::int32_t delay = 250;
    std::vector<std::int32_t> down;
    while (delay > 0) down.push_back(delay = SubDelayStep(delay));
    EXPECT_EQ(down.size(), 4u + 8u + 10u);  // 200..50, 45..10, 9..0
    // The last entry, 0, is skipped because the delay already stands there.
    for (auto it = down.rbegin() + 1; it != down.rend(); ++it) {
        delay = AddDelayStep(delay);
        EXPECT_EQ(delay, *it);
    }
    EXPECT_EQ(AddDelayStep(delay), 250);
}

}  // namespace
