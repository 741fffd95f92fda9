#pragma once

#include <cstdint>

#include "simhost/host_code.hpp"

// The host functions the plugin calls, as the host implements them; the host code at their
// host addresses jumps here.
namespace simhost {

extern "C" {
std::int32_t SimFindLocalPlayer(std::int32_t playerId);
std::int32_t SimShowHelpText(const char* text, std::int32_t a, std::int32_t b, std::int32_t c);
// The callee of the hooked call: returns this frame's value.
void* SimTickCallee();
}

// The three above, for the host's code to lead to.
HostEntries SimHostEntries();

}  // namespace simhost
