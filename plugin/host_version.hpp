#pragma once

#include <cstdint>

// Which build of the host is running. Where it lies in this process: injector/host_address.hpp.
namespace plugin {

// The two builds whose tick call site is known; the probe names others, which get nothing.
constexpr std::int32_t kHostBuild1001 = 1001;
constexpr std::int32_t kHostBuild1002 = 1002;

// Names the build of a host loaded at moduleBase from its code bytes; 0 when none matches.
[[nodiscard]] std::int32_t ProbeHostVersionAt(std::uint32_t moduleBase);
// The same for the running host.
[[nodiscard]] std::int32_t ProbeHostVersion();

// The running host's build id, probed once and kept.
[[nodiscard]] std::int32_t HostVersion();

}  // namespace plugin
