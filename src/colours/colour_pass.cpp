#include "src/colours/colour_pass.hpp"

#include <cstring>

#include "game/host_functions.hpp"

void RecolourVehicles(std::uint8_t colour) {
    if (game::FindLocalPlayer(-1) == 0) return;

    // Read the pool's fields once: the byte stores below could alias them for the compiler.
    const game::VehiclePool* pool = game::VehiclePoolPointer();
    const std::int32_t slotCount = pool->slotCount;
    const std::int8_t* const slotFlags = pool->slotFlags;
    std::uintptr_t record = reinterpret_cast<std::uintptr_t>(pool->objects);
    for (std::int32_t i = 0; i < slotCount; ++i, record += game::kVehicleRecordSize) {
        if (slotFlags[i] < 0) continue;  // free slot
        if (record == 0) continue;
        std::memset(reinterpret_cast<std::uint8_t*>(record) + game::kVehicleColourOffset, colour,
                    game::kVehicleColourCount);
    }
}
