#pragma once

#include <cstddef>
#include <cstdint>

namespace injector {

// Copies size bytes from address into buffer, lifting the protection around the copy when
// unprotect is true.
void read_raw(std::uintptr_t address, void* buffer, std::size_t size, bool unprotect) noexcept;

// Copies size bytes from source to address, lifting the protection around the copy when
// unprotect is true, and flushes the instruction cache for them.
void write_raw(std::uintptr_t address, const void* source, std::size_t size,
               bool unprotect) noexcept;

// Destination of the CALL/JMP (E8, E9, FF 15, FF 25) at address, or 0 for anything else.
std::uintptr_t branch_target(std::uintptr_t address) noexcept;

// Writes a five-byte relative CALL to destination at address; returns the destination the
// site had before (branch_target), or 0.
std::uintptr_t write_call(std::uintptr_t address, std::uintptr_t destination) noexcept;

}  // namespace injector
