#pragma once

#include <cstdint>
#include <limits>

// How one press of the ADD and SUB chords changes the delay: fine steps near zero, coarse
// ones above; SUB never goes below zero, ADD stops at the largest delay there is.
constexpr std::int32_t kDelayFineStepMs = 1;
constexpr std::int32_t kDelayMediumStepMs = 5;
constexpr std::int32_t kDelayCoarseStepMs = 50;
// Where the steps grow: ADD uses the larger step from that delay on, SUB only above it.
constexpr std::int32_t kDelayMediumFromMs = 10;
constexpr std::int32_t kDelayCoarseFromMs = 50;

constexpr std::int32_t AddDelayStep(std::int32_t delayMs) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t step = delayMs < kDelayMediumFromMs   ? kDelayFineStepMs
                              : delayMs < kDelayCoarseFromMs ? kDelayMediumStepMs
                                                             : kDelayCoarseStepMs;
    return delayMs > kMax - step ? kMax : delayMs + step;
}

constexpr std::int32_t SubDelayStep(std::int32_t delayMs) {
    if (delayMs > kDelayCoarseFromMs) return delayMs - kDelayCoarseStepMs;
    if (delayMs > kDelayMediumFromMs) return delayMs - kDelayMediumStepMs;
    if (delayMs > 0) return delayMs - kDelayFineStepMs;
    return delayMs;
}
