#pragma once

#include <cstdint>

// simhost_exitprobe.dll: loaded by the host before the plugin, so that its detach at process
// exit runs after the plugin's exit-time destruction. It then appends the line
// "site at_exit B0 B1 B2 B3 B4" for the five bytes at the call site to the report.
// Its attach to a new thread runs on that thread before the thread's own code, and so after
// whatever the plugin did before it started its worker: a handle given to CloseAtThreadStart
// is closed there, at the next thread's start.
extern "C" {
using SimExitProbeArmFn = void (*)(const char* reportPath, const std::uint8_t* callSite);
using SimExitProbeCloseAtThreadStartFn = void (*)(void* handle);
}
constexpr const char* kExitProbeArmName = "SimExitProbeArm";
constexpr const char* kExitProbeCloseAtThreadStartName = "SimExitProbeCloseAtThreadStart";
