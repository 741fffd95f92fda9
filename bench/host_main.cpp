// The host side of the benchmark, started by chromyx_bench in a directory of its own:
//   chromyx_bench_host startup <plugin.dll>            one start-up sample
//   chromyx_bench_host session <plugin.dll> <records>  frame costs and the worker's CPU
//   chromyx_bench_host counts <plugin.dll>             a frame's counts against their budgets
#include <cstring>

#include "bench/host_benches.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "startup") == 0) {
        return bench::RunStartupSample(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "session") == 0) {
        return bench::RunHostSession(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "counts") == 0) return bench::RunFrameCounts(argv[2]);
    return 2;
}
