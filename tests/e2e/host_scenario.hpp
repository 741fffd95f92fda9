#pragma once

#include <string>
#include <vector>

#include "simhost/chord_keys.hpp"
#include "tests/e2e/host_report.hpp"
#include "tests/support/scratch_directory.hpp"

// One run of the simulated host with a plugin, in a fresh directory of its own:
//
//   const HostRun run = HostScenario().Ini(EnabledIni(0)).Slots("LFL").Frames(40).Run();
//
// The options map one to one onto simhost's command line (simhost/option_table.cpp).
namespace e2e {

// The plugin and hosts under test (built with this test).
std::string PluginPath();
std::string WorkerPassPluginPath();  // empty when that variant is not built
std::string HostPath();
std::string RebasedHostPath();

// The default key codes of the chords, as the player presses them.
using simhost::kAdd;
using simhost::kIndex;
using simhost::kSub;
using simhost::kToggle;

// A settings file that switches cycling on with the given delay.
std::string EnabledIni(int delayMs);

struct HostRun {
    int exitCode = -1;
    HostReport report;
    bool iniExists = false;
    std::string iniAfter;  // the settings file's bytes after the run
    bool logExists = false;
    std::string logAfter;  // the plugin's log after the run
    std::string output;    // the host's standard output, when captured
};

// Movable, so that tests keep their scenarios in a vector by value.
class HostScenario {
  public:
    HostScenario();

    HostScenario& Host(const std::string& windowsPath);
    HostScenario& Plugin(const std::string& windowsPath);
    HostScenario& Build(const std::string& id);  // 1001 ... 3210, or none
    HostScenario& Frames(int frames);
    HostScenario& DurationMs(int milliseconds);
    HostScenario& IntervalMs(int milliseconds);
    HostScenario& Slots(const std::string& layout);
    HostScenario& Count(int slotCount);
    HostScenario& CountAt(int frame, int slotCount);
    HostScenario& NullObjects();
    HostScenario& PlayerFrom(int frame);
    HostScenario& Keys(int firstFrame, int lastFrame, const std::vector<int>& keys);
    HostScenario& SteadyFrames();
    HostScenario& FrameTimes();
    HostScenario& StallAt(int frame, int milliseconds);
    HostScenario& Churn();
    HostScenario& NoDecoy();
    HostScenario& FailThreadCreation();
    // A second host thread through the hooked call from frame 1 on, every key up on it.
    HostScenario& SecondThread();
    // Before frame 0 another thread, every key up on it, runs the hooked call `passes` times
    // and then ends (loading), or stays idle to the end of the run.
    HostScenario& LoadingThread(int passes);
    HostScenario& IdleThread(int passes);
    // From this frame on the frame loop runs on another thread, for good.
    HostScenario& LoopMovesAt(int frame);
    // During the first StallAt stall another thread, every key up on it, runs the hooked call
    // every ms until one of its passes began the stall's time after the stall began; then it
    // "ends", "idles" or "ticks" on to the end of the run.
    HostScenario& StallThread(const std::string& ending);
    HostScenario& FailProtection(const std::string& when);  // "load" or "exit"
    // Another program rewrote the call site first: no five-byte CALL there.
    HostScenario& SiteTaken();
    // The settings file held open without sharing during these frames.
    HostScenario& LockIni(int firstFrame, int lastFrame);
    // A full disk for the files named `pattern` ("ChromyxCars.*"): each takes its first
    // `roomBytes` bytes, from before the load on, or only during frames first..last.
    HostScenario& DiskFull(const std::string& pattern, int roomBytes);
    HostScenario& DiskFull(const std::string& pattern, int roomBytes, int firstFrame,
                           int lastFrame);
    // The host's current directory changes to this one right after the plugin is loaded.
    HostScenario& CwdAfterLoad(const std::string& windowsPath);
    // Before the first frame the host waits until this file exists in its current directory.
    HostScenario& WaitFor(const std::string& name);
    // The host ends right after the plugin is loaded.
    HostScenario& ExitAfterLoad();
    // The settings file's bytes, written into the work directory before the run.
    HostScenario& Ini(const std::string& bytes);
    // Runs the host in this directory instead of the fresh one (no settings file written).
    HostScenario& WorkDir(const std::string& windowsPath);
    // The demo's view of the run (--demo), or without colour codes (--demo-plain).
    HostScenario& Demo();
    HostScenario& DemoPlain();
    // Keeps what the host writes to its standard output and error in HostRun::output.
    HostScenario& CaptureOutput();
    // One more variable in the host's environment.
    HostScenario& Env(const std::string& name, const std::string& value);

    // Any word of simhost's command line as it stands (its own mistakes, say): a name, and
    // its value when not empty.
    HostScenario& Arg(const std::string& name, const std::string& value = std::string());

    HostRun Run() const;
    const support::ScratchDirectory& dir() const { return dir_; }

  private:
    support::ScratchDirectory dir_;
    std::string host_;
    std::string workDir_;
    bool writeIni_ = false;
    std::string ini_;
    std::vector<std::string> args_;
    bool captureOutput_ = false;
    std::vector<std::string> env_;  // "NAME=value"
};

// The lines of a file written in text mode (CR LF), without their line ends.
std::vector<std::string> LogLines(const std::string& log);
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
// The help texts the host showed, in order.
std::vector<std::string> HelpTexts(const HostRun& run);

// Runs independent scenarios side by side (each host is a process of its own, so this only
// saves wall time); the results come back in the scenarios' order. A braced list of pointers
// needs its type spelled out: std::vector<const HostScenario*>{&a, &b}.
std::vector<HostRun> RunAll(const std::vector<const HostScenario*>& scenarios);
std::vector<HostRun> RunAll(const std::vector<HostScenario>& scenarios);

}  // namespace e2e
