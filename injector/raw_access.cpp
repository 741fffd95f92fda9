#include "injector/raw_access.hpp"

#include <cstring>
#include <optional>

#include "injector/os.hpp"
#include "injector/unprotect_guard.hpp"

namespace injector {
namespace {

constexpr std::uint8_t opcode_call_rel32 = 0xE8;
constexpr std::uint8_t opcode_jmp_rel32 = 0xE9;
constexpr std::uint8_t opcode_group_ff = 0xFF;
constexpr std::uint8_t modrm_call_indirect = 0x15;
constexpr std::uint8_t modrm_jmp_indirect = 0x25;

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

}  // namespace

void read_raw(std::uintptr_t address, void* buffer, std::size_t size, bool unprotect) noexcept {
    std::optional<unprotect_guard> guard;
    if (unprotect && size != 0) guard.emplace(address, size);
    std::memcpy(buffer, reinterpret_cast<const void*>(address), size);
}

void write_raw(std::uintptr_t address, const void* source, std::size_t size,
               bool unprotect) noexcept {
    if (size == 0) return;
    {
        std::optional<unprotect_guard> guard;
        if (unprotect) guard.emplace(address, size);
        std::memcpy(reinterpret_cast<void*>(address), source, size);
    }
    os().flush_code(address, size);
}

std::uintptr_t branch_target(std::uintptr_t address) noexcept {
    const std::uint8_t opcode = read_byte(address);
    if (opcode == opcode_call_rel32 || opcode == opcode_jmp_rel32) {
        const std::uint32_t displacement = read_dword(address + 1, true);
        return static_cast<std::uint32_t>(address + 5 + displacement);
    }
    if (opcode == opcode_group_ff) {
        const std::uint8_t modrm = read_byte(address + 1);
        if (modrm == modrm_call_indirect || modrm == modrm_jmp_indirect) {
            const std::uintptr_t slot = read_dword(address + 2, true);
            return read_dword(slot, false);
        }
    }
    return 0;
}

std::uintptr_t write_call(std::uintptr_t address, std::uintptr_t destination) noexcept {
    const std::uintptr_t old_destination = branch_target(address);
    write_raw(address, &opcode_call_rel32, 1, true);
    const std::uint32_t displacement = static_cast<std::uint32_t>(destination - (address + 5));
    write_raw(address + 1, &displacement, sizeof displacement, true);
    return old_destination;
}

}  // namespace injector
