// What the plugin costs the host, measured:
//   chromyx_bench <plugin.dll> <stripped plugin.dll> <results.json>
// prints the table and writes it as JSON (scripts/bench.sh runs it). The host's side runs in
// chromyx_bench_host next to this program.
#include <windows.h>

#include <cstdio>

#include "bench/child_process.hpp"
#include "bench/in_process_benches.hpp"

namespace {

std::string FullPath(const char* path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : std::string(path);
}

void Step(const char* what) {
    std::printf("bench: %s\n", what);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <plugin.dll> <stripped plugin.dll> <results.json>\n",
                     argv[0]);
        return 2;
    }
    const bench::PluginFiles files{
        bench::BesideThisProgram("chromyx_bench_host.exe"), FullPath(argv[1]), FullPath(argv[2]),
        bench::BesideThisProgram("chromyx_bench_empty_plugin.stripped.dll"),
        bench::BesideThisProgram("chromyx_bench_runtime_plugin.stripped.dll")};
    const std::string jsonPath = FullPath(argv[3]);

    bench::Results results;
    Step("HandleKeys");
    bench::RunKeyBench(results);
    Step("call_hooks");
    bench::RunCallHooksBench(results);
    Step("colour pass");
    bench::RunPassBench(results);
    Step("pause");
    bench::RunPauseBench(results);
    Step("chord save");
    bench::RunSaveBench(results);
    Step("start-up");
    std::string settings;
    bench::RunStartupBench(files, results, settings);
    if (!settings.empty()) {
        Step("host frames, then the worker's CPU over three 5 s windows");
        bench::RunHostBench(files, settings, results);
    }

    std::printf("\n");
    results.Print();
    if (!results.WriteJson(jsonPath)) {
        std::fprintf(stderr, "bench: cannot write %s\n", jsonPath.c_str());
        return 1;
    }
    std::printf("Written to %s\n", jsonPath.c_str());
    return results.hasErrors() ? 1 : 0;
}
