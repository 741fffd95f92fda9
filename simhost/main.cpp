// simhost.exe: a stand-in for the host game. It lays out the host's code bytes, functions and
// vehicle pool at the host addresses, loads a plugin DLL and runs a frame loop that passes
// through the five-byte CALL at 0x53E981, recording what the plugin did into a report.
// Options: option_table.cpp (or simhost --help); report lines: report.hpp.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "simhost/build_signature.hpp"
#include "simhost/call_target.hpp"
#include "simhost/clock.hpp"
#include "simhost/crash_report.hpp"
#include "simhost/demo_view.hpp"
#include "simhost/disk_full.hpp"
#include "simhost/exit_probe.hpp"
#include "simhost/export_patches.hpp"
#include "simhost/host_code.hpp"
#include "simhost/host_services.hpp"
#include "simhost/host_space.hpp"
#include "simhost/host_state.hpp"
#include "simhost/ini_lock.hpp"
#include "simhost/keyboard_script.hpp"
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

void ArmExitProbe(const Options& options, const std::uint8_t* site) {
    if (options.exitProbePath == "none") return;
    const std::string path = options.exitProbePath.empty()
                                 ? ExeDirectory() + "simhost_exitprobe.dll"
                                 : options.exitProbePath;
    HMODULE probe = LoadLibraryA(path.c_str());
    const auto arm = probe == nullptr ? nullptr
                                      : reinterpret_cast<SimExitProbeArmFn>(reinterpret_cast<void*>(
                                            GetProcAddress(probe, kExitProbeArmName)));
    if (arm == nullptr) {
        TheReport().Line("exit_probe missing %s", path.c_str());
        return;
    }
    arm(options.reportPath.c_str(), site);
}

void ForceProtectionFailure() {
    const std::string name = FailProtectionChanges();
    TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
}

HMODULE LoadPlugin(const Options& options) {
    if (!options.workDir.empty() && !SetCurrentDirectoryA(options.workDir.c_str())) {
        TheReport().Line("cwd failed error=%lu", GetLastError());
    }
    if (options.pluginPath.empty()) return nullptr;
    HMODULE plugin = LoadLibraryA(options.pluginPath.c_str());
    if (plugin == nullptr) {
        TheReport().Line("load failed error=%lu", GetLastError());
    } else {
        TheReport().Line("load ok");
    }
    if (!options.cwdAfterLoad.empty()) {
        const BOOL moved = SetCurrentDirectoryA(options.cwdAfterLoad.c_str());
        TheReport().Line("cwd_after_load %s", moved != FALSE ? "ok" : "failed");
    }
    if (options.exitAfterLoad) {
        TheReport().Line("exit_after_load");
        TheReport().Close();
        ExitProcess(0);
    }
    return plugin;
}

void WaitForFile(const std::string& name) {
    constexpr int kMostWaitMs = 10000;
    constexpr int kStepMs = 2;
    bool found = false;
    for (int waited = 0; !found && waited < kMostWaitMs; waited += kStepMs) {
        found = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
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

    void Stall(std::int32_t frame) const {
        for (const auto& stall : options_.stalls) {
            if (stall.frame == frame) Sleep(static_cast<DWORD>(stall.milliseconds));
        }
    }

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
          iniLock(options.iniLocks) {}

    HostCode code;
    VehicleWorld world;
    const KeyboardScript keys;
    DemoView demo;
    IniLock iniLock;  // inert until the frames it holds the settings file in
    HMODULE plugin = nullptr;
};

// Set-up: the start line, the faults armed before the load, the plugin loaded, and whatever
// the host waits for before its first frame.
void SetUp(const Options& options, const HostSpace& space, Host& host) {
    TheReport().Line("start base=0x%X build=%d main_thread=%lu absolutes=%s", space.base(),
                     static_cast<int>(options.build), State().mainThread,
                     space.absolutesUsable() ? "yes" : "no");
    if (!CaptureMessageBoxes()) TheReport().Line("msgbox_capture missing");
    if (options.failThreadCreation) {
        const std::string name = FailThreadCreation();
        TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
    }
    if (options.failProtect == "load") ForceProtectionFailure();
    if (!options.diskFull.pattern.empty()) {
        const std::string name = FillDisk(options.diskFull);
        TheReport().Line("forced_failure %s", name.empty() ? "missing" : name.c_str());
    }
    RecordSite("before", host.code.callSite(), nullptr);
    ArmExitProbe(options, host.code.callSite());
    host.demo.BeforeLoad(host.code.callSite());
    host.plugin = LoadPlugin(options);
    RecordSite("after_load", host.code.callSite(), host.plugin);
    host.demo.Loaded(host.code.callSite(), host.plugin);

    if (!options.waitFor.empty()) WaitForFile(options.waitFor);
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

// The frame loop, until the frames, the duration or the demo's script are over.
LoopEnd RunFrames(const Options& options, Host& host) {
    LoopEnd end;
    end.startMicros = NowMicros();
    FramePace pace(options, end.startMicros);
    // Started once the main thread has been through the hooked call: it is the first.
    std::unique_ptr<SecondHostThread> secondThread;
    for (;; ++end.frames) {
        const std::int32_t frame = end.frames;
        if (options.secondThread && frame == 1) {
            secondThread = std::make_unique<SecondHostThread>(host.code);
        }
        if (LoopOver(options, frame, end.startMicros)) break;
        if (!host.demo.BeforeFrame(frame)) break;
        host.iniLock.BeforeFrame(frame);
        const std::int64_t frameStart = NowMicros();
        RunFrame(options, frame, host.keys, host.code, host.world, end.checks);
        host.demo.Frame(frame);
        pace.Stall(frame);
        if (options.churn) {
            host.world.Churn(frame,
                             frameStart + static_cast<std::int64_t>(options.intervalMs) * 1000);
        } else {
            pace.WaitForNextFrame();
        }
    }
    if (secondThread) {
        // Stopped first: a pass still under way would count its callee but not itself.
        secondThread->Stop();
        const std::uint32_t passes = secondThread->passes();
        const std::uint32_t mismatches = secondThread->mismatches();
        secondThread.reset();
        TheReport().Line("second_thread passes=%u mismatches=%u callee_calls=%u", passes,
                         mismatches, State().secondThreadCalleeCalls.load());
    }
    return end;
}

// The report's end: the fault armed for the exit, the end line's totals, the demo's last
// word, and the watch on the plugin's exit-time code.
void ReportEnd(const Options& options, Host& host, const LoopEnd& end) {
    const HostState& state = State();
    if (options.failProtect == "exit") ForceProtectionFailure();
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

int main(int argc, char** argv) {
    simhost::Options options;
    std::string error;
    if (!simhost::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "simhost: %s (simhost --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(simhost::OptionsHelp().c_str(), stdout);
        return 0;
    }
    return simhost::Run(options);
}
