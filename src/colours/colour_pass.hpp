#pragma once

#include <cstdint>

constexpr std::int32_t kFirstColour = 127;
constexpr std::int32_t kLastColour = 228;

// 127, 128, ... 228, then 127 again.
constexpr std::int32_t NextColour(std::int32_t colour) {
    return colour == kLastColour ? kFirstColour : colour + 1;
}

// One recolouring of the host's world: when a local player exists, every live vehicle gets
// `colour` in all four of its colour bytes. Touches host memory, so it must run where the host
// cannot be changing its pool at the same time.
void RecolourVehicles(std::uint8_t colour);
