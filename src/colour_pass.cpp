/*
 * Writes one colour number over the colour bytes of each occupied slot in the host's vehicle pool,
 * and leaves the pool unread while no local player is found.
 */
#include "src/colour_pass.hpp"

#include <cstring>

#include "game/host_functions.hpp"

void RecolourVehicles(std::uint8_t colour) {
    if (game::FindLocalPlayer(-1) == 0) return;

    const game::VehiclePool* pool = game::VehiclePoolPointer();
    const std::int32_t slotCount = pool->slotCount;
    for (std::int32_t i = 0; i < slotCount; ++i) {
        // Flags and records share the index i.
        if (pool->slotFlags[i] < 0) continue;  // free slot
        const std::uintptr_t record = reinterpret_cast<std::uintptr_t>(pool->objects) +
                                      static_cast<std::uintptr_t>(i) * game::kVehicleRecordSize;
        if (record == 0) continue;
        std::memset(reinterpret_cast<std::uint8_t*>(record) + game::kVehicleColourOffset, colour,
                    game::kVehicleColourCount);
    }
}
