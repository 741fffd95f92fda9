#pragma once

#include <cstdint>

// simhost_exitprobe.dll: loaded by the host before the plugin, so that its detach at process
// exit runs after the plugin's exit-time destruction. It then appends the line
// "site at_exit B0 B1 B2 B3 B4" for the five bytes at the call site to the report.
extern "C" {
using SimExitProbeArmFn = void (*)(const char* reportPath, const std::uint8_t* callSite);
}
constexpr const char* kExitProbeArmName = "SimExitProbeArm";
