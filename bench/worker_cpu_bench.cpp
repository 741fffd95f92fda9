#include <windows.h>

#include <initializer_list>
#include <string>

#include "bench/host_benches.hpp"
#include "bench/stopwatch.hpp"

namespace bench {
namespace {

constexpr std::int64_t kFrameNs = 1000000000LL / 60;
constexpr int kWarmFrames = 30;     // lets a running 250 ms pause end before measuring
constexpr int kWindowFrames = 300;  // five seconds at 60 frames per second
constexpr int kMaxSubPresses = 40;

// Key state of the host's main thread, where the plugin's GetKeyState reads it.
void HoldKeys(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (const int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
}

// One chord: a frame with the keys down, then one with every key up.
void PressChord(const BenchHost& host, std::initializer_list<int> keys) {
    HoldKeys(keys);
    host.RunFrame();
    HoldKeys({});
    host.RunFrame();
}

struct Window {
    double workerPercent = 0;
    double mainPercent = 0;
    double passesPerSecond = 0;
    double framesPerSecond = 0;
    bool kernelClock = false;
};

// Frames at 60 per second; counts the colour passes the plugin made in them.
int RunPacedFrames(const BenchHost& host, int frames) {
    int passes = 0;
    std::uint8_t colour = host.colour(0);
    std::int64_t next = NowNs();
    for (int frame = 0; frame < frames; ++frame) {
        host.RunFrame();
        if (host.colour(0) != colour) ++passes;
        colour = host.colour(0);
        next += kFrameNs;
        for (std::int64_t now = NowNs(); now < next; now = NowNs()) {
            Sleep(static_cast<DWORD>((next - now + 999999) / 1000000));
        }
    }
    return passes;
}

Window MeasureWindow(const BenchHost& host, const ThreadRef& worker, const ThreadRef& main) {
    RunPacedFrames(host, kWarmFrames);
    Window window;
    bool mainKernel = false;
    const std::int64_t workerBefore = ThreadCpuNs(worker, &window.kernelClock);
    const std::int64_t mainBefore = ThreadCpuNs(main, &mainKernel);
    const std::int64_t start = NowNs();
    const int passes = RunPacedFrames(host, kWindowFrames);
    const double seconds = static_cast<double>(NowNs() - start) / 1e9;
    const std::int64_t workerAfter = ThreadCpuNs(worker, &window.kernelClock);
    const std::int64_t mainAfter = ThreadCpuNs(main, &mainKernel);
    window.workerPercent = static_cast<double>(workerAfter - workerBefore) / (seconds * 1e7);
    window.mainPercent = static_cast<double>(mainAfter - mainBefore) / (seconds * 1e7);
    window.passesPerSecond = passes / seconds;
    window.framesPerSecond = kWindowFrames / seconds;
    return window;
}

void Report(Results& results, const std::string& label, const Window& window, double limit,
            const char* limitText) {
    const char* const item = "6 worker CPU";
    const std::string clock = window.kernelClock ? "" : " (GetThreadTimes, 10 ms ticks)";
    results.Budget(item, "worker, " + label + clock, window.workerPercent, "% core",
                   std::string("< ") + limitText, window.workerPercent < limit);
    results.Info(item, "  colour passes per second, " + label, window.passesPerSecond, "/s");
    results.Info(item, "  host main thread (frames, keys, passes), " + label, window.mainPercent,
                 "% core");
    results.Info(item, "  host frames per second, " + label, window.framesPerSecond, "/s");
}

}  // namespace

void RunWorkerCpuBench(const BenchHost& host, const ThreadRef& worker, const ThreadRef& main,
                       Results& results) {
    HoldKeys({});
    const Window off = MeasureWindow(host, worker, main);

    const std::uint32_t textsBefore = host.helpTexts();
    PressChord(host, {9, 82});  // INDEX + TOGGLE
    if (host.helpTexts() != textsBefore + 1 || host.lastHelpText() != "Chromyx Cars: ~g~ENABLED") {
        results.Error("the toggle chord did not switch cycling on");
        return;
    }
    const Window slow = MeasureWindow(host, worker, main);

    const std::string zeroDelay = "Color change delay: ~r~0";
    for (int press = 0; press < kMaxSubPresses && host.lastHelpText() != zeroDelay; ++press) {
        PressChord(host, {9, 81});  // INDEX + SUB
    }
    if (host.lastHelpText() != zeroDelay) {
        results.Error("the SUB chord did not bring the delay down to 0");
        return;
    }
    const Window fast = MeasureWindow(host, worker, main);

    Report(results, "cycling off", off, 0.04, "0.04");
    Report(results, "on, delayMs 250", slow, 0.1, "0.1");
    Report(results, "on, delayMs 0", fast, 0.6, "0.6");
    if (worker.kernelId == 0 && worker.windowsId == 0) {
        results.Error("the plugin's worker thread was not found");
    }
}

}  // namespace bench
