#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "bench/child_process.hpp"
#include "bench/host_benches.hpp"
#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "tests/support/scratch_directory.hpp"

namespace bench {

using support::kSettingsFileName;
using support::ReadWholeFile;
using support::ScratchDirectory;
using support::WriteWholeFile;
namespace {

// Odd, so that each median is one sample; each sample is a fresh host process. One load differs
// from the next by a millisecond and more on a busy machine, so that the median of 15 pairs still
// moved by half a millisecond from run to run; that of 31 moves by about two thirds of that.
constexpr int kSamplesEach = 31;

struct StartupSample {
    bool taken = false;
    double ms = 0;
    bool hooked = false;
};

// One fresh host process loading the plugin from `directory` as its current directory.
StartupSample RunChild(const PluginFiles& files, const std::string& dll,
                       const ScratchDirectory& directory) {
    StartupSample sample;
    const std::string command = "\"" + files.host + "\" startup \"" + dll + "\"";
    long long ns = 0;
    int hooked = 0;
    if (RunChildProcess(command, directory.path(), 60000) != 0) return sample;
    const std::optional<std::string> text = ReadWholeFile(directory.File(kStartupSampleFile));
    if (text && std::sscanf(text->c_str(), "%lld %d", &ns, &hooked) == 2) {
        sample = {true, static_cast<double>(ns) / 1e6, hooked != 0};
    }
    return sample;
}

double FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<double>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                               data.nFileSizeLow);
}

}  // namespace

void RunStartupBench(const PluginFiles& files, Results& results, std::string& defaultSettings) {
    const char* const item = "5 start-up";
    // Both DLLs stripped, as they ship; the empty one is linked like the plugin, so what the
    // loader and the runtime's own start-up cost cancels out of the difference.
    std::vector<double> presentMs, absentMs, emptyMs;
    // Each round's plugin sample less the same round's baseline: drift of the machine over the
    // run cancels out of the pair.
    std::vector<double> ownPresentMs, ownAbsentMs, ownRuntimeMs;
    bool allHooked = true;
    for (int round = 0; round < kSamplesEach; ++round) {
        ScratchDirectory empty;
        const StartupSample baseline = RunChild(files, files.emptyDll, empty);
        if (baseline.taken) emptyMs.push_back(baseline.ms);

        ScratchDirectory absent;
        const StartupSample fresh = RunChild(files, files.stripped, absent);
        if (fresh.taken) {
            absentMs.push_back(fresh.ms);
            if (baseline.taken) ownAbsentMs.push_back(fresh.ms - baseline.ms);
            allHooked = allHooked && fresh.hooked;
        }
        if (defaultSettings.empty()) {
            defaultSettings = ReadWholeFile(absent.File(kSettingsFileName)).value_or("");
            if (defaultSettings.empty()) {
                results.Error("the plugin wrote no settings file on its first start");
                return;
            }
        }
        ScratchDirectory present;
        if (!WriteWholeFile(present.File(kSettingsFileName), defaultSettings)) continue;
        const StartupSample known = RunChild(files, files.stripped, present);
        if (known.taken) {
            presentMs.push_back(known.ms);
            if (baseline.taken) ownPresentMs.push_back(known.ms - baseline.ms);
            allHooked = allHooked && known.hooked;
        }
        ScratchDirectory runtimeOnly;
        const StartupSample runtime = RunChild(files, files.runtimeDll, runtimeOnly);
        if (runtime.taken && baseline.taken) ownRuntimeMs.push_back(runtime.ms - baseline.ms);
    }
    if (presentMs.size() != kSamplesEach || absentMs.size() != kSamplesEach ||
        emptyMs.size() != kSamplesEach || ownRuntimeMs.size() != kSamplesEach) {
        results.Error("some start-up samples could not be taken");
    }
    if (!allHooked) results.Error("the plugin did not hook the site in every start-up sample");

    const std::string processes = ", median of " + std::to_string(kSamplesEach);
    const double floorMs = emptyMs.empty() ? 0 : Median(emptyMs);
    results.Info(item, "LoadLibraryA, empty DLL linked like the plugin" + processes, floorMs, "ms");
    if (!presentMs.empty()) {
        const double median = Median(presentMs);
        const double own = ownPresentMs.empty() ? median - floorMs : Median(ownPresentMs);
        // Most of the load is the loader's and the runtime's: the budget below holds the whole
        // load to its floor, which includes the empty DLL's.
        results.Info(item, "LoadLibraryA, settings file present" + processes, median, "ms");
        results.Info(item, "LoadLibraryA, settings file present, slowest",
                     *std::max_element(presentMs.begin(), presentMs.end()), "ms");
        results.Info(item, "plugin's own start-up: present - empty DLL, median of pairs", own,
                     "ms");
        // Where it goes: its two costliest steps, each made alone in this process, and what the
        // runtime's own start-up adds before the plugin's first step.
        double readsMs = -1;
        ScratchDirectory probe;
        if (WriteWholeFile(probe.File(kSettingsFileName), defaultSettings)) {
            const std::string file = probe.File(kSettingsFileName);
            readsMs = MedianNsPerCall(
                          [&file] {
                              char value[64];
                              for (int read = 0; read < 6; ++read) {
                                  GetPrivateProfileStringA("CHROMYX", "DELAY", "", value,
                                                           sizeof value, file.c_str());
                              }
                          },
                          1, kSamplesEach) /
                      1e6;
            results.Info(item, "  of which: six profile reads of the settings file, alone", readsMs,
                         "ms");
            results.Info(item, "  six profile reads, share of the plugin's own start-up",
                         own > 0 ? 100 * readsMs / own : 0, "%");
        }
        const double threadMs =
            MedianNsPerCall([] { std::thread([] {}).detach(); }, 1, kSamplesEach) / 1e6;
        results.Info(item, "  of which: starting one thread, alone", threadMs, "ms");
        results.Info(item, "  starting one thread, share of the plugin's own start-up",
                     own > 0 ? 100 * threadMs / own : 0, "%");
        if (!ownRuntimeMs.empty()) {
            const double runtimeMs = Median(ownRuntimeMs);
            results.Info(item, "  of which: the runtime's start-up, runtime-only DLL - empty DLL",
                         runtimeMs, "ms");
            results.Info(item, "  the runtime's start-up, share of the plugin's own start-up",
                         own > 0 ? 100 * runtimeMs / own : 0, "%");
        }
        // The floor, timed in the same run: the least a plugin that reads these settings and
        // starts a worker must cost, an empty DLL's load, the six reads and one thread's start.
        if (readsMs < 0) {
            results.Error("the start-up floor's profile reads could not be timed");
        } else {
            const double floor = floorMs + readsMs + threadMs;
            results.Info(item, "floor: empty DLL + six profile reads + one thread", floor, "ms");
            const double ratio = median / floor;
            // This machine: 0.9x to 1.3x (the hook's protection changes and the log's removal
            // are server calls under Wine, as slow as the machine is busy).
            results.Budget(item, "LoadLibraryA, settings file present / floor", ratio, "x", "<= 2",
                           !ownPresentMs.empty() && ratio <= 2);
        }
    }
    if (!absentMs.empty()) {
        const double median = Median(absentMs);
        results.Info(item, "LoadLibraryA, no settings file (writes it)" + processes, median, "ms");
        results.Info(item, "LoadLibraryA, no settings file, slowest",
                     *std::max_element(absentMs.begin(), absentMs.end()), "ms");
        results.Info(item, "plugin's own start-up: no file - empty DLL, median of pairs",
                     ownAbsentMs.empty() ? median - floorMs : Median(ownAbsentMs), "ms");
    }

    const double built = FileSize(files.plugin);
    const double stripped = FileSize(files.stripped);
    const double strippedEmpty = FileSize(files.emptyDll);
    if (built < 0 || stripped < 0 || strippedEmpty < 0) {
        results.Error("cannot read the DLLs' sizes on disk");
    }
    results.Info(item, "ChromyxCars.dll on disk, as built", built / 1024, "KiB");
    // A figure only: no player feels the DLL's size.
    results.Info(item, "ChromyxCars.dll on disk, stripped as it ships", stripped / 1024, "KiB");
    results.Info(item, "empty DLL linked like the plugin, stripped", strippedEmpty / 1024, "KiB");
}

}  // namespace bench
