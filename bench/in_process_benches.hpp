#pragma once

#include <string>

#include "bench/results.hpp"

// The measurements chromyx_bench makes itself, one file each, in the order it runs them; the
// host's side runs in chromyx_bench_host, started for it.
namespace bench {

struct PluginFiles {
    std::string host;        // chromyx_bench_host, the host process the plugin is loaded into
    std::string plugin;      // the plugin DLL as built
    std::string stripped;    // the same without symbols
    std::string emptyDll;    // a DLL with none of its code, linked and stripped the same way
    std::string runtimeDll;  // the same with the runtime parts the plugin uses
};

// HandleKeys with no chord acting: GetKeyState calls and heap allocations per call.
void RunKeyBench(Results& results);
// call_hooks on a code buffer of this process with 0 to 8 hooks: cost and allocations per pass.
void RunCallHooksBench(Results& results);
// RecolourVehicles over all-live pools against a plain loop storing the same bytes: the cost
// of a pass at the host's pool size, and the walk's overhead on a memory-bound pool.
void RunPassBench(Results& results);
// The worker's pause (its schedule and PauseUntil) with the steady clock and Sleep: the actual
// pause against the one asked for.
void RunPauseBench(Results& results);
// The frame in which a chord saves, at several sizes of the settings file, against a plain
// in-place profile write of the same file (bench/save_bench.cpp).
void RunSaveBench(Results& results);

// LoadLibraryA of the stripped plugin in fresh host processes, with and without a settings
// file, against an empty DLL linked like it, and the DLL's size; leaves the settings file the
// plugin wrote at its first start in `defaultSettings`.
void RunStartupBench(const PluginFiles& files, Results& results, std::string& defaultSettings);
// One host process with the plugin loaded and `settings` in its directory: frame costs and
// the worker's CPU, merged into `results`.
void RunHostBench(const PluginFiles& files, const std::string& settings, Results& results);

}  // namespace bench
