#include "simhost/host_space.hpp"

#include <windows.h>

#include <cstring>

namespace simhost {
namespace {

constexpr std::uint32_t kCoveredFrom = 0x500000;
constexpr std::uint32_t kCoveredTo = 0xB80000;

// Zero-filled; placed after the image's real sections, which end below 0x500000. Large enough
// to hold the absolute addresses too when the image lies at or a little below 0x400000.
alignas(4096) std::uint8_t hostHighSpace[0xA00000];

bool InHostSpace(std::uint32_t address, std::uint32_t size) {
    const auto first = reinterpret_cast<std::uintptr_t>(hostHighSpace);
    return address >= first && address + size <= first + sizeof hostHighSpace;
}

// An absolute address outside the array: allocated there if nobody holds that space. Kept for
// the whole run.
bool UsableAt(std::uint32_t address) {
    if (InHostSpace(address, 16)) return true;
    const std::uint32_t from = address & ~0xFFFFu;
    void* got = VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(from)), 0x10000,
                             MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    return got == reinterpret_cast<void*>(static_cast<std::uintptr_t>(from));
}

}  // namespace

bool HostSpace::Init(std::string& error) {
    base_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
    const auto first = reinterpret_cast<std::uintptr_t>(hostHighSpace);
    const auto last = first + sizeof hostHighSpace;
    const std::uintptr_t wantedFrom = base_ + (kCoveredFrom - kPreferredBase);
    const std::uintptr_t wantedTo = base_ + (kCoveredTo - kPreferredBase);
    if (first > wantedFrom || last < wantedTo) {
        error = "the host space array does not cover the host addresses (image too large?)";
        return false;
    }
    // Host code and data are writable while the host lays them out; WriteCode seals code.
    DWORD previous = 0;
    if (!VirtualProtect(hostHighSpace, sizeof hostHighSpace, PAGE_EXECUTE_READWRITE, &previous)) {
        error = "cannot make the host space executable";
        return false;
    }
    absolutesUsable_ =
        UsableAt(kFindLocalPlayer) && UsableAt(kShowHelpText) && UsableAt(kVehiclePoolPointer);
    return true;
}

std::uint8_t* HostSpace::Translated(std::uint32_t hostAddress) const {
    return reinterpret_cast<std::uint8_t*>(
        static_cast<std::uintptr_t>(base_ + hostAddress - kPreferredBase));
}

std::uint8_t* HostSpace::Absolute(std::uint32_t address) {
    return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

void HostSpace::WriteCode(std::uint8_t* where, const void* bytes, std::size_t size) {
    // VirtualProtectEx, not VirtualProtect: the host keeps writing its code when a test made
    // VirtualProtect fail (export_patches.hpp).
    DWORD previous = 0;
    VirtualProtectEx(GetCurrentProcess(), where, size, PAGE_EXECUTE_READWRITE, &previous);
    std::memcpy(where, bytes, size);
    VirtualProtectEx(GetCurrentProcess(), where, size, PAGE_EXECUTE_READ, &previous);
    FlushInstructionCache(GetCurrentProcess(), where, size);
}

}  // namespace simhost
