#pragma once

#include <windows.h>

#include <cstdint>

#include "bench/bench_host.hpp"
#include "bench/results.hpp"
#include "bench/thread_cpu.hpp"

// What chromyx_bench_host measures with the plugin loaded into it as the host.
namespace bench {

// Sample file a start-up child leaves in its current directory: "<nanoseconds> <hooked>".
constexpr char kStartupSampleFile[] = "startup_sample.txt";

// Loads the plugin once and writes the sample file; returns the process's exit code.
int RunStartupSample(const char* pluginPath);
// Loads the plugin, runs the frame and worker benchmarks and writes their records.
int RunHostSession(const char* pluginPath, const char* recordsPath);

// Loads the plugin and checks the counts no machine changes of one frame with nothing pressed
// (GetKeyState calls, heap allocations, file calls) against their budgets, and prints them and
// the frame's instructions (a figure, no budget); returns 0 when every budget holds.
int RunFrameCounts(const char* pluginPath);
int CheckFrameCounts(const BenchHost& host, HMODULE plugin, const std::uint8_t (&bareSite)[5]);

void RunFrameBench(const BenchHost& host, HMODULE plugin, const std::uint8_t (&bareSite)[5],
                   Results& results);
void RunWorkerCpuBench(const BenchHost& host, const ThreadRef& worker, const ThreadRef& mainThread,
                       Results& results);

}  // namespace bench
