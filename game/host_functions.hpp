#pragma once

#include <cstdint>

#include "game/vehicle_pool.hpp"

namespace game {

// The host functions and data the plugin uses. By default these are the host's own
// addresses; tests and benchmarks point them at stand-ins.
struct HostInterface {
    std::int32_t (*findLocalPlayer)(std::int32_t playerId);
    std::int32_t (*showHelpText)(const char* text, std::int32_t a, std::int32_t b, std::int32_t c);
    VehiclePool* const* vehiclePoolPointer;
};

HostInterface& Host();

// Non-zero when a local player exists.
inline std::int32_t FindLocalPlayer(std::int32_t playerId) {
    return Host().findLocalPlayer(playerId);
}

// The host copies what it needs before returning, so the text may go right after.
inline void ShowHelpText(const char* text) {
    Host().showHelpText(text, 0, 0, 0);
}

inline VehiclePool* VehiclePoolPointer() {
    return *Host().vehiclePoolPointer;
}

}  // namespace game
