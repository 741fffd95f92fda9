// simhost.exe: a stand-in for the host game. It lays out the host's code bytes, functions and
// vehicle pool at the host addresses, loads a plugin DLL and runs a frame loop that passes
// through the five-byte CALL at 0x53E981, recording what the plugin did into a report.
// Options: option_table.cpp (or simhost --help); report lines: report.hpp.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simhost/build_signature.hpp"
#include "simhost/call_target.hpp"
#include "simhost/clock.hpp"
#include "simhost/crash_report.hpp"
#include "simhost/demo_view.hpp"
#include "simhost/disk_full.hpp"
#include "simhost/early_thread.hpp"
#include "simhost/exit_probe.hpp"
#include "simhost/export_patches.hpp"
#include "simhost/host_code.hpp"
#include "simhost/host_services.hpp"
#include "simhost/host_space.hpp"
#include "simhost/host_state.hpp"
#include "simhost/ini_lock.hpp"
#include "simhost/keyboard_script.hpp"
#include "simhost/log_hold.hpp"
#include "simhost/options.hpp"
#include "simhost/report.hpp"
#include "simhost/second_thread.hpp"
#include "simhost/vehicle_world.hpp"

namespace simhost {
namespace {

std::uint32_t FrameValue(std::int32_t frame) {
    return 0xC0DE0000u ^ (static_cast<std::uint32_t>(frame) * 2654435761u);
}

std::string ExeDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory = path;
    const auto slash = directory.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
}

void RecordSite(const char* when, const std::uint8_t* site, HMODULE plugin) {
    const char* target = "other";
    switch (OwnerOfCallAt(site, plugin)) {
        case CallOwner::NoCall:
            target = "none";
            break;
        case CallOwner::Plugin:
            target = "plugin";
            break;
        case CallOwner::Host:
            target = "host";
            break;
        case CallOwner::Other:
            break;
    }
    TheReport().Line("site %s %02X %02X %02X %02X %02X target=%s", when, site[0], site[1], site[2],
                     site[3], site[4], target);
}

// The probe's CloseAtThreadStart, or null without a probe.
SimExitProbeCloseAtThreadStartFn ArmExitProbe(const Options& options, const std::uint8_t* site) {
    if (options.exitProbePath == "none") return nullptr;
    const std::string path = options.exitProbePath.empty()
                                 ? ExeDirectory() + "simhost_exitprobe.dll"
                                 : options.exitProbePath;
    HMODULE probe = LoadLibraryA(path.c_str());
    const auto arm = probe == nullptr ? nullptr
                                      : reinterpret_cast<SimExitProbeArmFn>(reinterpret_cast<void*>(
                                            GetProcAddress(probe, kExitProbeArmName)));
    if (arm == nullptr) {
        TheReport().Line("exit_probe missing %s", path.c_str());
        return nullptr;
    }
    arm(options.reportPath.c_str(), site);
    return reinterpret_cast<SimExitProbeCloseAtThreadStartFn>(
        reinterpret_cast<void*>(GetProcAddress(probe, kExitProbeCloseAtThreadStartName)));
}

void ForceProtectionFailure() {
    const std::string name = FailProtectionChanges();
    TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
}

// The command line's words are UTF-8 (main); the system takes names in UTF-16.
std::wstring Utf16(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.pop_back();  // the terminator
    return wide;
}

// --second-plugin, when its time is `when` (Options::kAtLoad, or the frame about to run).
void LoadSecondPlugin(const Options& options, std::int32_t when) {
    if (options.secondPluginPath.empty() || options.secondPluginFrame != when) return;
    const std::string whenText = when == Options::kAtLoad ? "load" : std::to_string(when);
    if (LoadLibraryW(Utf16(options.secondPluginPath).c_str()) == nullptr) {
        TheReport().Line("second_load %s failed error=%lu", whenText.c_str(), GetLastError());
    } else {
        TheReport().Line("second_load %s ok", whenText.c_str());
    }
}

HMODULE LoadPlugin(const Options& options, LogHold& logHold,
                   SimExitProbeCloseAtThreadStartFn closeAtThreadStart) {
    if (!options.workDir.empty() && !SetCurrentDirectoryW(Utf16(options.workDir).c_str())) {
        TheReport().Line("cwd failed error=%lu", GetLastError());
    }
    if (options.iniAttributes >= 0) {
        SetFileAttributesA(".\\ChromyxCars.ini", static_cast<DWORD>(options.iniAttributes));
    }
    if (!options.holdLog.empty()) logHold.Hold(options.holdLog, closeAtThreadStart);
    if (options.pluginPath.empty()) return nullptr;
    HMODULE plugin = LoadLibraryW(Utf16(options.pluginPath).c_str());
    if (plugin == nullptr) {
        TheReport().Line("load failed error=%lu", GetLastError());
    } else {
        TheReport().Line("load ok");
    }
    LoadSecondPlugin(options, Options::kAtLoad);
    if (!options.cwdAfterLoad.empty()) {
        const BOOL moved = SetCurrentDirectoryW(Utf16(options.cwdAfterLoad).c_str());
        TheReport().Line("cwd_after_load %s", moved != FALSE ? "ok" : "failed");
    }
    if (options.exitAfterLoad) {
        TheReport().Line("exit_after_load");
        TheReport().Close();
        ExitProcess(0);
    }
    return plugin;
}

void WaitForFile(const std::string& name, bool needText) {
    constexpr int kMostWaitMs = 10000;
    constexpr int kStepMs = 2;
    bool found = false;
    for (int waited = 0; !found && waited < kMostWaitMs; waited += kStepMs) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        found = GetFileAttributesExW(Utf16(name).c_str(), GetFileExInfoStandard, &data) != FALSE &&
                (!needText || data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
        if (!found) Sleep(kStepMs);
    }
    TheReport().Line("waited %s %s", name.c_str(), found ? "yes" : "no");
}

// Sleeps until the performance counter reaches `micros` (never wakes early).
void SleepUntilMicros(std::int64_t micros) {
    for (std::int64_t now = NowMicros(); now < micros; now = NowMicros()) {
        Sleep(static_cast<DWORD>((micros - now + 999) / 1000));
    }
}

// When the next frame starts. Steady frames keep a fixed schedule; a frame that ended more
// than an interval late moves it on, as a game does after a loading screen.
class FramePace {
  public:
    FramePace(const Options& options, std::int64_t startMicros)
        : options_(options), next_(startMicros) {}

    void WaitForNextFrame() {
        if (!options_.steadyFrames) {
            Sleep(static_cast<DWORD>(options_.intervalMs));
            return;
        }
        const std::int64_t interval = static_cast<std::int64_t>(options_.intervalMs) * 1000;
        next_ += interval;
        const std::int64_t now = NowMicros();
        if (now >= next_ + interval) next_ = now;
        if (next_ <= now) Sleep(0);
        SleepUntilMicros(next_);
    }

  private:
    const Options& options_;
    std::int64_t next_;
};

// The host's threads through the hooked call besides the frame loop's, made while it runs.
struct OtherThreads {
    std::unique_ptr<SecondHostThread> second;  // --second-thread
    std::unique_ptr<SecondHostThread> stall;   // --stall-thread
};

// The stalls at `frame`, as a loading screen would make them: the loop sleeps. With
// --stall-thread the first stall has another thread run the hooked call, and lasts until one of
// that thread's passes began the stall's time after the stall began.
void StallAt(const Options& options, std::int32_t frame, const HostCode& code,
             OtherThreads& threads) {
    for (const auto& stall : options.stalls) {
        if (stall.frame != frame) continue;
        if (options.stallThread.empty() || threads.stall) {
            Sleep(static_cast<DWORD>(stall.milliseconds));
            continue;
        }
        const std::int64_t until = NowMicros() + std::int64_t{stall.milliseconds} * 1000;
        threads.stall = std::make_unique<SecondHostThread>(code);
        while (threads.stall->lastPassMicros() < until) Sleep(1);
        if (options.stallThread == "ends") threads.stall->Stop();
        if (options.stallThread == "idles") threads.stall->Idle();
    }
}

struct FrameChecks {
    std::uint32_t mismatches = 0;
    std::uint32_t calleeBad = 0;
};

// One frame: keys, then the pass through the hooked call, then the rest of the frame.
void RunFrame(const Options& options, std::int32_t frame, const KeyboardScript& keys,
              const HostCode& code, VehicleWorld& world, FrameChecks& checks) {
    HostState& state = State();
    world.BeforeFrame(frame);
    state.frame = frame;
    keys.Apply(frame);
    world.BeforeCall(frame);
    state.calleeValue = FrameValue(frame);
    state.calleeCalls = 0;
    const std::int64_t callStart = NowMicros();
    const std::uint32_t got = code.RunFrameRoutine();
    const std::int64_t callEnd = NowMicros();
    world.AfterCall(frame);
    if (options.frameTimes) {
        TheReport().Line("frame %d %lld %lld", static_cast<int>(frame),
                         static_cast<long long>(callStart), static_cast<long long>(callEnd));
    }
    if (got != state.calleeValue) {
        ++checks.mismatches;
        TheReport().Line("mismatch %d 0x%08X 0x%08X", static_cast<int>(frame), got,
                         state.calleeValue);
    }
    if (state.calleeCalls != 1) {
        ++checks.calleeBad;
        TheReport().Line("callee_calls %d %u", static_cast<int>(frame),
                         static_cast<unsigned>(state.calleeCalls.load()));
    }
}

// Opens the report and checks the host's address space and build; an exit code when the
// host cannot run, 0 when it can.
int OpenHost(const Options& options, HostSpace& space) {
    HostState& state = State();
    state.mainThread = GetCurrentThreadId();
    state.playerFrom = options.playerFrom;
    if (!TheReport().Open(options.reportPath)) {
        std::fprintf(stderr, "simhost: cannot write the report %s\n", options.reportPath.c_str());
        return 2;
    }
    RecordCrashes();
    std::string error;
    if (!space.Init(error)) {
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        TheReport().Line("abort %s", error.c_str());
        return 3;
    }
    if (!IsKnownBuild(options.build)) {
        std::fprintf(stderr, "simhost: unknown build %d\n", static_cast<int>(options.build));
        return 2;
    }
    return 0;
}

// The host's code at the host addresses: the build's probe bytes and the frame routine.
HostCode LayOutCode(const Options& options, const HostSpace& space) {
    WriteBuildSignature(space, options.build);
    HostCode code(space, SimHostEntries());
    if (options.siteTaken) {
        code.WriteTaken();
    } else {
        code.Write();
    }
    return code;
}

SimVehiclePool** PoolPointer(const HostSpace& space) {
    return space.absolutesUsable()
               ? reinterpret_cast<SimVehiclePool**>(HostSpace::Absolute(kVehiclePoolPointer))
               : nullptr;
}

// What the frame loop runs on, laid out in this order before the plugin loads.
struct Host {
    Host(const Options& options, const HostSpace& space)
        : code(LayOutCode(options, space)),
          world(options, PoolPointer(space)),
          keys(options.keys),
          demo(options, world, keys),
          iniLock(options.iniLocks, false),
          iniHold(options.iniHolds, true),
          saveLock(options.saveLocks) {}

    HostCode code;
    VehicleWorld world;
    const KeyboardScript keys;
    DemoView demo;
    IniLock iniLock;  // inert until the frames it holds the settings file in
    IniLock iniHold;
    SaveLockHold saveLock;
    IniWatch iniWatch;
    LogHold logHold;  // inert unless --hold-log
    HMODULE plugin = nullptr;
};

// Set-up: the start line, the faults armed before the load, the plugin loaded, and whatever
// the host waits for before its first frame.
void SetUp(const Options& options, const HostSpace& space, Host& host) {
    TheReport().Line("start base=0x%X build=%d main_thread=%lu absolutes=%s acp=%u", space.base(),
                     static_cast<int>(options.build), State().mainThread.load(),
                     space.absolutesUsable() ? "yes" : "no", GetACP());
    if (!CaptureMessageBoxes()) TheReport().Line("msgbox_capture missing");
    if (options.frameTimes && !RecordWorkerWaits()) TheReport().Line("wait_record missing");
    if (options.failThreadCreation) {
        const std::string name = FailThreadCreation();
        TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
    }
    if (options.failProtect == "load") ForceProtectionFailure();
    if (options.failFullPath) {
        const std::string name = FailFullPaths();
        TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
    }
    if (!options.diskFull.pattern.empty()) {
        const std::string name = FillDisk(options.diskFull);
        TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
    }
    RecordSite("before", host.code.callSite(), nullptr);
    const SimExitProbeCloseAtThreadStartFn closeAtThreadStart =
        ArmExitProbe(options, host.code.callSite());
    host.demo.BeforeLoad(host.code.callSite());
    host.plugin = LoadPlugin(options, host.logHold, closeAtThreadStart);
    RecordSite("after_load", host.code.callSite(), host.plugin);
    host.demo.Loaded(host.code.callSite(), host.plugin);

    if (!options.waitFor.empty()) WaitForFile(options.waitFor, options.waitForText);
}

struct LoopEnd {
    std::int32_t frames = 0;
    FrameChecks checks;
    std::int64_t startMicros = 0;
};

bool LoopOver(const Options& options, std::int32_t frame, std::int64_t startMicros) {
    if (options.durationMs > 0) {
        return NowMicros() - startMicros >= static_cast<std::int64_t>(options.durationMs) * 1000;
    }
    return frame >= options.frames;
}

// Frames from end.frames on, until the loop is over (false) or reaches frame `movesAt` (true).
bool RunFramesUntil(const Options& options, Host& host, LoopEnd& end, FramePace& pace,
                    OtherThreads& threads, std::int32_t movesAt) {
    for (;; ++end.frames) {
        const std::int32_t frame = end.frames;
        if (frame == movesAt) return true;
        if (options.secondThread && frame == 1) {
            threads.second = std::make_unique<SecondHostThread>(host.code);
        }
        if (LoopOver(options, frame, end.startMicros)) return false;
        if (!host.demo.BeforeFrame(frame)) return false;
        LoadSecondPlugin(options, frame);
        host.iniLock.BeforeFrame(frame);
        host.iniHold.BeforeFrame(frame);
        host.saveLock.BeforeFrame(frame);
        if (options.reportIni) host.iniWatch.BeforeFrame(frame);
        const std::int64_t frameStart = NowMicros();
        RunFrame(options, frame, host.keys, host.code, host.world, end.checks);
        host.demo.Frame(frame);
        StallAt(options, frame, host.code, threads);
        if (options.churn) {
            host.world.Churn(frame,
                             frameStart + static_cast<std::int64_t>(options.intervalMs) * 1000);
        } else {
            pace.WaitForNextFrame();
        }
    }
}

// The frame loop, until the frames, the duration or the demo's script are over.
LoopEnd RunFrames(const Options& options, Host& host) {
    LoopEnd end;
    // The first through the hooked call, before any frame.
    std::unique_ptr<EarlyHostThread> early;
    if (options.earlyThreadPasses > 0) {
        early = std::make_unique<EarlyHostThread>(host.code, options.earlyThreadPasses,
                                                  options.earlyThreadIdles);
        early->WaitForPasses();
        TheReport().Line("early_thread passes=%u mismatches=%u %s", early->passes(),
                         early->mismatches(), options.earlyThreadIdles ? "idle" : "ended");
    }
    end.startMicros = NowMicros();
    FramePace pace(options, end.startMicros);
    // Started once the main thread has been through the hooked call: it is the first.
    OtherThreads threads;
    if (RunFramesUntil(options, host, end, pace, threads, options.loopMovesAt)) {
        // The rest of the loop on a thread of its own, which is the host's main thread now.
        std::thread([&] {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // a key state of its own
            State().mainThread = GetCurrentThreadId();
            TheReport().Line("loop_moved frame=%d thread=%lu", static_cast<int>(end.frames),
                             State().mainThread.load());
            RunFramesUntil(options, host, end, pace, threads, -1);
        }).join();
    }
    // Stopped first: a pass still under way would count its callee but not itself.
    if (threads.stall) threads.stall->Stop();
    if (threads.second) threads.second->Stop();
    if (threads.stall) {
        TheReport().Line("stall_thread passes=%u mismatches=%u %s", threads.stall->passes(),
                         threads.stall->mismatches(), options.stallThread.c_str());
    }
    if (threads.second) {
        TheReport().Line("second_thread passes=%u mismatches=%u callee_calls=%u",
                         threads.second->passes(), threads.second->mismatches(),
                         State().secondThreadCalleeCalls.load());
    }
    return end;
}

// The report's end: the fault armed for the exit, the end line's totals, the demo's last
// word, and the watch on the plugin's exit-time code.
void ReportEnd(const Options& options, Host& host, const LoopEnd& end) {
    const HostState& state = State();
    if (options.failProtect == "exit") ForceProtectionFailure();
    if (options.iniAttributes >= 0) {
        TheReport().Line("ini_attributes 0x%lX", GetFileAttributesA(".\\ChromyxCars.ini"));
    }
    TheReport().Line(
        "end frames=%d mismatches=%u callee_bad=%u freed_writes=%u offwindow_writes=%u "
        "decoy_writes=%u flp_main=%u flp_other=%u helps=%u msgboxes=%u elapsed_us=%lld",
        static_cast<int>(end.frames), end.checks.mismatches, end.checks.calleeBad,
        host.world.freedWrites(), host.world.offWindowWrites(), host.world.decoyWrites(),
        state.flpMain.load(), state.flpOther.load(), state.helps.load(), state.messageBoxes.load(),
        static_cast<long long>(NowMicros() - end.startMicros));
    host.demo.Finished(end.frames);
    TheReport().Close();
    RecordExitFaults(options.reportPath.c_str());
}

int Run(const Options& options) {
    HostSpace space;
    const int failure = OpenHost(options, space);
    if (failure != 0) return failure;
    Host host(options, space);
    SetUp(options, space, host);
    const LoopEnd end = RunFrames(options, host);
    ReportEnd(options, host, end);
    return 0;
}

}  // namespace
}  // namespace simhost

namespace {

// The command line's words in UTF-8, from the system's UTF-16 form: folders of any name reach
// the host as they are, whatever the ANSI code page can hold.
std::vector<std::string> Utf8Arguments() {
    int count = 0;
    LPWSTR* const words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; words != nullptr && i < count; ++i) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        if (length > 0) {
            WideCharToMultiByte(CP_UTF8, 0, words[i], -1, word.data(), length, nullptr, nullptr);
        }
        word.pop_back();  // the terminator
        arguments.push_back(word);
    }
    if (words != nullptr) LocalFree(words);
    return arguments;
}

}  // namespace

int main(int, char**) {
    std::vector<std::string> arguments = Utf8Arguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    simhost::Options options;
    std::string error;
    if (!simhost::ParseOptions(argc, argv.data(), options, error)) {
        std::fprintf(stderr, "simhost: %s (simhost --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(simhost::OptionsHelp().c_str(), stdout);
        return 0;
    }
    return simhost::Run(options);
}
