#pragma once

#include <cstdint>

// The x86 branch instructions the hooking code reads and writes, as they lie in memory.
namespace injector {

#pragma pack(push, 1)
// E8 d32: a CALL to the address of the next instruction (its own address + 5) plus d32.
struct relative_call {
    static constexpr std::uint8_t opcode_value = 0xE8;

    std::uint8_t opcode;
    std::int32_t displacement;
};

// E9 d32: a JMP, measured the same way.
struct relative_jump {
    static constexpr std::uint8_t opcode_value = 0xE9;

    std::uint8_t opcode;
    std::int32_t displacement;
};

// FF 15 a32 (CALL) or FF 25 a32 (JMP): a branch to the 32-bit pointer stored at address a32.
struct indirect_branch {
    static constexpr std::uint8_t opcode_value = 0xFF;
    static constexpr std::uint8_t call_modrm = 0x15;
    static constexpr std::uint8_t jump_modrm = 0x25;

    std::uint8_t opcode;
    std::uint8_t modrm;
    std::uint32_t slot;
};
#pragma pack(pop)
// NOLINTBEGIN(cppcoreguidelines-avoid-magic-numbers): this is where the lengths are stated
static_assert(sizeof(relative_call) == 5, "a relative CALL is five bytes long");
static_assert(sizeof(relative_jump) == 5, "a relative JMP is five bytes long");
static_assert(sizeof(indirect_branch) == 6, "an indirect CALL or JMP is six bytes long");
// NOLINTEND(cppcoreguidelines-avoid-magic-numbers)

// Where a relative CALL or JMP at address with this displacement leads (wrapping arithmetic).
constexpr std::uintptr_t relative_destination(std::uintptr_t address, std::int32_t displacement) {
    return static_cast<std::uint32_t>(address + sizeof(relative_call) +
                                      static_cast<std::uint32_t>(displacement));
}

}  // namespace injector
