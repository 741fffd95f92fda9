#pragma once

#include <cstdint>

#include "simhost/host_space.hpp"

namespace simhost {

// Whether the host knows the build (the ids the plugin's probe tells apart, or 0 for none).
bool IsKnownBuild(std::int32_t build);

// Writes the code bytes by which the plugin's probe names `build`; 0 writes none.
void WriteBuildSignature(const HostSpace& space, std::int32_t build);

}  // namespace simhost
