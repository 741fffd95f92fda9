/*
 * Loads the plugin into a prepared host, times that one LoadLibraryA call, and writes the
 * nanoseconds and a 1 or 0 for a changed call target to a file.
 */
#include <windows.h>

#include <cstdio>

#include "bench/host_benches.hpp"
#include "bench/stopwatch.hpp"
#include "tests/support/scratch_directory.hpp"

namespace bench {

using support::WriteWholeFile;

int RunStartupSample(const char* pluginPath) {
    BenchHost host;
    std::string error;
    if (!host.Init(error)) return 3;
    const std::int64_t start = NowNs();
    HMODULE plugin = LoadLibraryA(pluginPath);
    // Taken before the checks, so the figure covers the load alone.
    const std::int64_t took = NowNs() - start;
    if (plugin == nullptr) return 2;
    const bool hooked = host.CallTarget() != host.OriginalCallee();
    char text[64];
    std::snprintf(text, sizeof text, "%lld %d\n", static_cast<long long>(took), hooked ? 1 : 0);
    return WriteWholeFile(kStartupSampleFile, text) ? 0 : 4;
}

}  // namespace bench
