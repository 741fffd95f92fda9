/*
 * Holds the one table of host functions and data, filled with the fixed addresses on first use.
 */
#include "game/host_functions.hpp"

#include "game/host_addresses.hpp"

namespace game {

HostInterface& HostSlot() {
    static HostInterface host{
        reinterpret_cast<std::int32_t (*)(std::int32_t)>(kFindLocalPlayerAddress),
        reinterpret_cast<std::int32_t (*)(const char*, std::int32_t, std::int32_t, std::int32_t)>(
            kShowHelpTextAddress),
        reinterpret_cast<VehiclePool* const*>(kVehiclePoolPointerAddress),
    };
    // Returned by reference, so a replaced entry reaches later calls.
    return host;
}

}  // namespace game
