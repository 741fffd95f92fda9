#pragma once

#include <cstdint>

#include "game/vehicle_pool.hpp"
#include "seam/scoped_override.hpp"

namespace game {

// The host functions and data the plugin uses. By default these are the host's own
// addresses; tests and benchmarks point them at stand-ins for a scope (HostOverride).
struct HostInterface {
    std::int32_t (*findLocalPlayer)(std::int32_t playerId);
    std::int32_t (*showHelpText)(const char* text, std::int32_t a, std::int32_t b, std::int32_t c);
    VehiclePool* const* vehiclePoolPointer;
};

// The host's own addresses unless a HostOverride is alive.
HostInterface& HostSlot();  // written by HostOverride only
inline const HostInterface& Host() {
    return HostSlot();
}
using HostOverride = seam::ScopedOverride<HostInterface, HostSlot>;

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
