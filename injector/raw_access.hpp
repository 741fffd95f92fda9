#pragma once

#include <cstddef>
#include <cstdint>

namespace injector {

#pragma pack(push, 1)
// E8 d32: a CALL to the address of the next instruction (its own address + 5) plus d32.
struct relative_call {
    static constexpr std::uint8_t opcode_value = 0xE8;

    std::uint8_t opcode;
    std::int32_t displacement;
};
#pragma pack(pop)
// NOLINTNEXTLINE(cppcoreguidelines-avoid-magic-numbers): this is where the length is stated
static_assert(sizeof(relative_call) == 5, "a relative CALL is five bytes long");

// Where a relative CALL or JMP at address with this displacement leads (wrapping arithmetic).
constexpr std::uintptr_t relative_destination(std::uintptr_t address, std::int32_t displacement) {
    return static_cast<std::uint32_t>(address + sizeof(relative_call) +
                                      static_cast<std::uint32_t>(displacement));
}

// Copies size bytes from address into buffer, lifting the protection around the copy when
// unprotect is true.
void read_raw(std::uintptr_t address, void* buffer, std::size_t size, bool unprotect) noexcept;

// Copies size bytes from source to address, lifting the protection around the copy when
// unprotect is true, and flushes the instruction cache for them. Writes nothing and returns
// false when the protection stayed as it was and the bytes are not writable.
bool write_raw(std::uintptr_t address, const void* source, std::size_t size,
               bool unprotect) noexcept;

// Destination of the CALL/JMP (E8, E9, FF 15, FF 25) at address, or 0 for anything else.
std::uintptr_t branch_target(std::uintptr_t address) noexcept;

// Writes a five-byte relative CALL to destination at address as two stores, the opcode and
// then the displacement; false when a store could not be made (the displacement is then not
// written).
bool store_call(std::uintptr_t address, std::uintptr_t destination) noexcept;

// Writes a five-byte relative CALL to destination at address; returns the destination the
// site had before (branch_target), or 0.
std::uintptr_t write_call(std::uintptr_t address, std::uintptr_t destination) noexcept;

}  // namespace injector
