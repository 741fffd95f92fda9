#pragma once

#include <cstdint>
#include <limits>

// How one press of the ADD and SUB chords changes the delay: fine steps near zero, coarse
// ones above; SUB never goes below zero, ADD stops at the largest delay there is.
constexpr std::int32_t AddDelayStep(std::int32_t delayMs) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t step = delayMs < 10 ? 1 : delayMs < 50 ? 5 : 50;
    return delayMs > kMax - step ? kMax : delayMs + step;
}

constexpr std::int32_t SubDelayStep(std::int32_t delayMs) {
    if (delayMs > 50) return delayMs - 50;
    if (delayMs > 10) return delayMs - 5;
    if (delayMs > 0) return delayMs - 1;
    return delayMs;
}
