#pragma once

#include <cstdint>

// Where the host keeps what the plugin relies on, as written for its preferred image base.
namespace game {

// Called at their absolute addresses.
constexpr std::uint32_t kShowHelpTextAddress = 0x588BE0;
constexpr std::uint32_t kFindLocalPlayerAddress = 0x56E210;
constexpr std::uint32_t kVehiclePoolPointerAddress = 0xB74494;

// The five-byte CALL the host's main thread passes through every frame.
constexpr std::uint32_t kTickCallSiteAddress = 0x53E981;

}  // namespace game
