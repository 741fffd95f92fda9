/*
 * Prepares a host process for measuring: brings up a BenchHost, keeps the call site's original
 * bytes, loads the plugin and confirms the hook took before any frame is measured. RunHostSession
 * gathers figures and errors in a Results and writes them to the records file, while
 * RunFrameCounts prints failures and answers through its return value. The site's bytes and the
 * thread lists have to be read before LoadLibraryA, because loading redirects the call and starts
 * the worker.
 */
#include <windows.h>

#include <cstdio>

#include "bench/host_benches.hpp"
#include "bench/stopwatch.hpp"

namespace bench {
namespace {

// Loaded from the current directory, where the plugin finds its settings file.
void MeasureLoadedPlugin(const char* pluginPath, Results& results) {
    BenchHost host;
    std::string error;
    if (!host.Init(error)) {
        results.Error("bench host: " + error);
        return;
    }
    // GetKeyState reads this thread's key table, so zeroing it keeps a key held on the real
    // keyboard from adding work to the frames.
    BYTE noKeys[256] = {};
    SetKeyboardState(noKeys);
    std::uint8_t bareSite[5];
    host.ReadSite(bareSite);

    const std::vector<long> kernelBefore = KernelThreadIds();
    const std::vector<unsigned long> windowsBefore = WindowsThreadIds();
    const std::int64_t start = NowNs();
    HMODULE plugin = LoadLibraryA(pluginPath);
    // Nanoseconds to milliseconds: 2,500,000 ns becomes 2.5.
    const double loadMs = static_cast<double>(NowNs() - start) / 1e6;
    if (plugin == nullptr) {
        results.Error(std::string("LoadLibraryA failed for ") + pluginPath);
        return;
    }
    results.Info("5 start-up", "LoadLibraryA, file present, in the benchmark's own host", loadMs,
                 "ms");
    Sleep(50);  // the worker thread is running by now
    const std::vector<long> kernelNew = NewIds(kernelBefore, KernelThreadIds());
    const std::vector<unsigned long> windowsNew = NewIds(windowsBefore, WindowsThreadIds());
    // An empty kernel list is accepted and leaves worker.kernelId at 0, but the Windows list must
    // hold exactly one new id. A mismatch is recorded and the run goes on.
    if (kernelNew.size() > 1 || windowsNew.size() != 1) {
        results.Error("expected the plugin to start exactly one thread");
    }
    ThreadRef worker;
    worker.kernelId = kernelNew.size() == 1 ? kernelNew[0] : 0;
    worker.windowsId = windowsNew.size() == 1 ? windowsNew[0] : 0;
    ThreadRef mainThread;
    mainThread.kernelId = CurrentKernelThreadId();
    mainThread.windowsId = GetCurrentThreadId();

    if (host.CallTarget() == host.OriginalCallee()) {
        results.Error("the plugin did not hook the host's call site");
    } else if (host.RunFrame() != reinterpret_cast<void*>(BenchHost::kCalleeResult)) {
        results.Error("the hooked frame did not return the callee's result");
    } else {
        RunFrameBench(host, plugin, bareSite, results);
        RunWorkerCpuBench(host, worker, mainThread, results);
    }
}

}  // namespace

int RunFrameCounts(const char* pluginPath) {
    BenchHost host;
    std::string error;
    if (!host.Init(error)) {
        std::printf("FAILED: bench host: %s\n", error.c_str());
        return 1;
    }
    BYTE noKeys[256] = {};
    SetKeyboardState(noKeys);
    std::uint8_t bareSite[5];
    host.ReadSite(bareSite);
    HMODULE plugin = LoadLibraryA(pluginPath);
    if (plugin == nullptr) {
        std::printf("FAILED: LoadLibraryA failed for %s\n", pluginPath);
        return 1;
    }
    if (host.CallTarget() == host.OriginalCallee() ||
        host.RunFrame() != reinterpret_cast<void*>(BenchHost::kCalleeResult)) {
        std::printf("FAILED: the plugin did not hook the host's call site\n");
        return 1;
    }
    return CheckFrameCounts(host, plugin, bareSite);
}

int RunHostSession(const char* pluginPath, const char* recordsPath) {
    Results results;
    MeasureLoadedPlugin(pluginPath, results);
    // A failed measurement still gives 0, since its error is in the results; 1 means the records
    // could not be written.
    return results.WriteRecords(recordsPath) ? 0 : 1;
}

}  // namespace bench
