#pragma once

#include <cstdint>

// Where the host executable lies in this process: host addresses are written for its
// preferred image base and moved to where it was loaded.
namespace injector {

// The base the host's addresses are written for.
constexpr std::uint32_t host_preferred_base = 0x400000;

// The process executable's load address, asked once and kept.
std::uint32_t host_module_base();

// A host address moved from the preferred base to module_base (wrapping 32-bit arithmetic).
std::uint32_t translate_host_address_from(std::uint32_t module_base, std::uint32_t host_address);
// A host address moved to where the host lies in this process.
std::uint32_t translate_host_address(std::uint32_t host_address);

}  // namespace injector
