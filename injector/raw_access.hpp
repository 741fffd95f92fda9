#pragma once

#include <cstddef>
#include <cstdint>

#include "injector/x86_encodings.hpp"

namespace injector {

// Copies size bytes from address into buffer, lifting the protection around the copy when
// unprotect is true.
void read_raw(std::uintptr_t address, void* buffer, std::size_t size, bool unprotect) noexcept;

// Copies size bytes from source to address, lifting the protection around the copy when
// unprotect is true, and flushes the instruction cache for them. Writes nothing and returns
// false when the protection stayed as it was and the bytes are not writable.
[[nodiscard]] bool write_raw(std::uintptr_t address, const void* source, std::size_t size,
                             bool unprotect) noexcept;

// Destination of the CALL/JMP (E8, E9, FF 15, FF 25) at address, or 0 for anything else.
std::uintptr_t branch_target(std::uintptr_t address) noexcept;

// Writes a five-byte relative CALL to destination at address as two stores, the opcode and
// then the displacement; false when a store could not be made (the displacement is then not
// written).
[[nodiscard]] bool store_call(std::uintptr_t address, std::uintptr_t destination) noexcept;

// Writes a five-byte relative CALL to destination at address; returns the destination the
// site had before (branch_target). Over a CALL only the displacement is stored, over anything
// else the whole CALL (store_call). Returns 0 when the CALL could not be written, and also when
// the old instruction was no branch this reads: a caller that must tell the two apart checks
// the site's bytes first.
[[nodiscard]] std::uintptr_t write_call(std::uintptr_t address,
                                        std::uintptr_t destination) noexcept;

}  // namespace injector
