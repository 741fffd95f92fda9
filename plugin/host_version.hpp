#pragma once

#include <cstdint>

// Where the host executable lies in this process, and which build of it is running.
namespace plugin {

// The two builds whose tick call site is known; the probe names others, which get nothing.
constexpr std::int32_t kHostBuild1001 = 1001;
constexpr std::int32_t kHostBuild1002 = 1002;

// The process executable's load address, asked once and kept (injector/host_address.hpp).
std::uint32_t HostModuleBase();

// A host address moved from the preferred base to moduleBase (wrapping 32-bit arithmetic).
std::uint32_t TranslateHostAddressFrom(std::uint32_t moduleBase, std::uint32_t hostAddress);
// A host address moved to where the host lies in this process.
std::uint32_t TranslateHostAddress(std::uint32_t hostAddress);

// Names the build of a host loaded at moduleBase from its code bytes; 0 when none matches.
[[nodiscard]] std::int32_t ProbeHostVersionAt(std::uint32_t moduleBase);
// The same for the running host.
[[nodiscard]] std::int32_t ProbeHostVersion();

// The running host's build id, probed once and kept.
[[nodiscard]] std::int32_t HostVersion();

}  // namespace plugin
