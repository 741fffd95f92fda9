#pragma once

#include <cstddef>
#include <cstdint>

namespace game {

// The host's table of vehicle slots.
struct VehiclePool {
    std::uint8_t* objects;   // record of slot i at objects + i * kVehicleRecordSize
    std::int8_t* slotFlags;  // negative: the slot is free
    std::int32_t slotCount;
};

constexpr std::size_t kVehicleRecordSize = 2584;
constexpr std::size_t kVehicleColourOffset = 1076;
constexpr std::size_t kVehicleColourCount = 4;

}  // namespace game
