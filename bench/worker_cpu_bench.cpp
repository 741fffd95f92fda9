#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>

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

// The floor, a thread of the benchmark's own beside the plugin's worker in every window: the
// least any worker that hands its passes to the host's thread must spend, one wake per pass
// (the frame loop wakes it for each pass it saw) or, with cycling off, one sleep of the delay
// at a time. The worker's budgets are ratios to it, which hold on any machine.
class FloorWorker {
  public:
    FloorWorker() : thread_([this] { Run(); }) {
        while (!started_) Sleep(1);
    }
    ~FloorWorker() {
        stop_ = true;
        SetEvent(event_);
        thread_.join();
        CloseHandle(event_);
    }
    FloorWorker(const FloorWorker&) = delete;
    FloorWorker& operator=(const FloorWorker&) = delete;

    // 0: a wake per pass; otherwise a sleep of this many milliseconds at a time.
    void SleepMs(DWORD milliseconds) {
        sleepMs_ = milliseconds;
        SetEvent(event_);  // a wait under way ends
    }
    void PassSeen() { SetEvent(event_); }
    ThreadRef ref() const { return ref_; }

  private:
    void Run() {
        ref_.kernelId = CurrentKernelThreadId();
        ref_.windowsId = GetCurrentThreadId();
        started_ = true;
        while (!stop_) {
            const DWORD sleep = sleepMs_;
            if (sleep > 0) {
                Sleep(sleep);
            } else {
                WaitForSingleObject(event_, INFINITE);
            }
        }
    }

    HANDLE event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> sleepMs_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> started_{false};
    ThreadRef ref_;
    std::thread thread_;
};

struct Window {
    double floorPercent = 0;
    double workerPercent = 0;
    double mainPercent = 0;
    double passesPerSecond = 0;
    double framesPerSecond = 0;
    bool kernelClock = false;
};

// Frames at 60 per second; counts the colour passes the plugin made in them.
int RunPacedFrames(const BenchHost& host, int frames, FloorWorker& floor) {
    int passes = 0;
    std::uint8_t colour = host.colour(0);
    std::int64_t next = NowNs();
    for (int frame = 0; frame < frames; ++frame) {
        host.RunFrame();
        if (host.colour(0) != colour) {
            ++passes;
            floor.PassSeen();
        }
        colour = host.colour(0);
        next += kFrameNs;
        for (std::int64_t now = NowNs(); now < next; now = NowNs()) {
            Sleep(static_cast<DWORD>((next - now + 999999) / 1000000));
        }
    }
    return passes;
}

Window MeasureWindow(const BenchHost& host, const ThreadRef& worker, const ThreadRef& main,
                     FloorWorker& floor) {
    RunPacedFrames(host, kWarmFrames, floor);
    Window window;
    bool mainKernel = false;
    bool floorKernel = false;
    const std::int64_t workerBefore = ThreadCpuNs(worker, &window.kernelClock);
    const std::int64_t floorBefore = ThreadCpuNs(floor.ref(), &floorKernel);
    const std::int64_t mainBefore = ThreadCpuNs(main, &mainKernel);
    const std::int64_t start = NowNs();
    const int passes = RunPacedFrames(host, kWindowFrames, floor);
    const double seconds = static_cast<double>(NowNs() - start) / 1e9;
    const std::int64_t workerAfter = ThreadCpuNs(worker, &window.kernelClock);
    const std::int64_t floorAfter = ThreadCpuNs(floor.ref(), &floorKernel);
    const std::int64_t mainAfter = ThreadCpuNs(main, &mainKernel);
    window.floorPercent = static_cast<double>(floorAfter - floorBefore) / (seconds * 1e7);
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
    results.Info(item, "worker, " + label + clock, window.workerPercent, "% core");
    results.Info(item, "  floor: one wake per pass (or per delay while off), " + label,
                 window.floorPercent, "% core");
    const double ratio = window.floorPercent > 0 ? window.workerPercent / window.floorPercent : 1e9;
    results.Budget(item, "worker / floor, " + label, ratio, "x", std::string("<= ") + limitText,
                   ratio <= limit);
    results.Info(item, "  colour passes per second, " + label, window.passesPerSecond, "/s");
    results.Info(item, "  host main thread (frames, keys, passes), " + label, window.mainPercent,
                 "% core");
    results.Info(item, "  host frames per second, " + label, window.framesPerSecond, "/s");
}

}  // namespace

void RunWorkerCpuBench(const BenchHost& host, const ThreadRef& worker, const ThreadRef& main,
                       Results& results) {
    HoldKeys({});
    FloorWorker floor;
    floor.SleepMs(250);  // the plugin's default delay, which its settings file holds here
    const Window off = MeasureWindow(host, worker, main, floor);

    const std::uint32_t textsBefore = host.helpTexts();
    PressChord(host, {9, 82});  // INDEX + TOGGLE
    if (host.helpTexts() != textsBefore + 1 || host.lastHelpText() != "Chromyx Cars: ~g~ENABLED") {
        results.Error("the toggle chord did not switch cycling on");
        return;
    }
    floor.SleepMs(0);
    const Window slow = MeasureWindow(host, worker, main, floor);

    const std::string zeroDelay = "Color change delay: ~r~0";
    for (int press = 0; press < kMaxSubPresses && host.lastHelpText() != zeroDelay; ++press) {
        PressChord(host, {9, 81});  // INDEX + SUB
    }
    if (host.lastHelpText() != zeroDelay) {
        results.Error("the SUB chord did not bring the delay down to 0");
        return;
    }
    const Window fast = MeasureWindow(host, worker, main, floor);

    // This machine: off 1.1x, on at 250 ms 1.3x, on at 0 ms 1.2x (a request and a wake a
    // pass, and at 0 ms a pass a frame).
    Report(results, "cycling off", off, 2.5, "2.5");
    Report(results, "on, delayMs 250", slow, 2.5, "2.5");
    Report(results, "on, delayMs 0", fast, 2.5, "2.5");
    if (worker.kernelId == 0 && worker.windowsId == 0) {
        results.Error("the plugin's worker thread was not found");
    }
}

}  // namespace bench
