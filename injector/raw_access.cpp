#include "injector/raw_access.hpp"

#include <cstddef>
#include <cstring>
#include <optional>

#include "injector/os.hpp"
#include "injector/unprotect_guard.hpp"

namespace injector {
namespace {

std::uint8_t read_byte(std::uintptr_t address) {
    std::uint8_t value = 0;
    read_raw(address, &value, sizeof value, true);
    return value;
}

std::uint32_t read_dword(std::uintptr_t address, bool unprotect) {
    std::uint32_t value = 0;
    read_raw(address, &value, sizeof value, unprotect);
    return value;
}

// branch_target, and the opcode it read there.
std::uintptr_t branch_target_read(std::uintptr_t address, std::uint8_t& opcode) noexcept {
    opcode = read_byte(address);
    if (opcode == relative_call::opcode_value || opcode == relative_jump::opcode_value) {
        const auto displacement = static_cast<std::int32_t>(
            read_dword(address + offsetof(relative_call, displacement), true));
        return relative_destination(address, displacement);
    }
    if (opcode == indirect_branch::opcode_value) {
        const std::uint8_t modrm = read_byte(address + offsetof(indirect_branch, modrm));
        if (modrm == indirect_branch::call_modrm || modrm == indirect_branch::jump_modrm) {
            const std::uintptr_t slot = read_dword(address + offsetof(indirect_branch, slot), true);
            return read_dword(slot, false);
        }
    }
    return 0;
}

bool store_displacement(std::uintptr_t address, std::uintptr_t destination) noexcept {
    const auto displacement =
        static_cast<std::int32_t>(destination - (address + sizeof(relative_call)));
    return write_raw(address + offsetof(relative_call, displacement), &displacement,
                     sizeof displacement, true);
}

}  // namespace

void read_raw(std::uintptr_t address, void* buffer, std::size_t size, bool unprotect) noexcept {
    std::optional<unprotect_guard> guard;
    if (unprotect && size != 0) guard.emplace(address, size);
    std::memcpy(buffer, reinterpret_cast<const void*>(address), size);
}

bool write_raw(std::uintptr_t address, const void* source, std::size_t size,
               bool unprotect) noexcept {
    if (size == 0) return true;
    {
        std::optional<unprotect_guard> guard;
        if (unprotect) guard.emplace(address, size);
        // Look before touching: a store to a page that stayed read-only would fault.
        const bool lifted = guard.has_value() && guard->is_lifted();
        if (!lifted && !os().is_writable(address, size)) return false;
        std::memcpy(reinterpret_cast<void*>(address), source, size);
    }
    os().flush_code(address, size);
    return true;
}

std::uintptr_t branch_target(std::uintptr_t address) noexcept {
    std::uint8_t opcode = 0;
    return branch_target_read(address, opcode);
}

bool store_call(std::uintptr_t address, std::uintptr_t destination) noexcept {
    const std::uint8_t opcode = relative_call::opcode_value;
    if (!write_raw(address, &opcode, sizeof opcode, true)) return false;
    return store_displacement(address, destination);
}

std::uintptr_t write_call(std::uintptr_t address, std::uintptr_t destination) noexcept {
    std::uint8_t opcode = 0;
    const std::uintptr_t old_destination = branch_target_read(address, opcode);
    // A CALL already there keeps its opcode byte: storing it again would change nothing and
    // cost a lift, a restore and a flush.
    const bool stored = opcode == relative_call::opcode_value
                            ? store_displacement(address, destination)
                            : store_call(address, destination);
    if (!stored) return 0;
    return old_destination;
}

}  // namespace injector
