#pragma once

// The host's address space: the bytes the plugin expects at fixed host addresses.
//
// Host code and data above the image's real sections live in one large zero-filled array of
// the exe's own, which covers host addresses 0x500000..0xB80000 wherever the image lies. The
// two functions and the pool pointer are used by the plugin at their absolute addresses: in
// an exe at 0x400000 (or at 0x200000, the rebased build) they fall into that array too;
// elsewhere they are allocated at those addresses when the space there is free.

#include <cstddef>
#include <cstdint>
#include <string>

namespace simhost {

constexpr std::uint32_t kPreferredBase = 0x400000;
constexpr std::uint32_t kCallSite = 0x53E981;
constexpr std::uint32_t kFindLocalPlayer = 0x56E210;
constexpr std::uint32_t kShowHelpText = 0x588BE0;
constexpr std::uint32_t kVehiclePoolPointer = 0xB74494;

class HostSpace {
  public:
    // Checks the coverage and makes the absolute addresses usable; false with a reason.
    bool Init(std::string& error);

    std::uint32_t base() const { return base_; }
    bool rebased() const { return base_ != kPreferredBase; }
    bool absolutesUsable() const { return absolutesUsable_; }

    // A host address moved to where this image lies (probe bytes, host code).
    std::uint8_t* Translated(std::uint32_t hostAddress) const;
    // An address the plugin uses as it stands (functions, pool pointer).
    static std::uint8_t* Absolute(std::uint32_t address);

    // Writes host code or probe bytes: lifts the protection, writes, makes the bytes
    // execute-read as code is, and flushes the instruction cache.
    static void WriteCode(std::uint8_t* where, const void* bytes, std::size_t size);

  private:
    std::uint32_t base_ = 0;
    bool absolutesUsable_ = false;
};

}  // namespace simhost
