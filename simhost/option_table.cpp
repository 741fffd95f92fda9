// The simulated host's options: name, value, the line --help shows, and what each does to
// Options. A fault case for an end-to-end test is an option here; what a line of help cannot
// hold is said in a comment above it.

#include "simhost/option_values.hpp"
#include "simhost/options.hpp"

namespace simhost {
namespace {

// Options that store their value, or switch a flag, and do nothing else.
template <std::string Options::*field>
bool Text(const std::string& value, Options& options) {
    options.*field = value;
    return true;
}

template <std::int32_t Options::*field>
bool Number(const std::string& value, Options& options) {
    return ParseInt(value, options.*field);
}

template <bool Options::*field, bool setting = true>
bool Switch(const std::string& /*value*/, Options& options) {
    options.*field = setting;
    return true;
}

// Repeatable options: each adds one item parsed by `parse`.
template <typename Item, std::vector<Item> Options::*list, bool (*parse)(const std::string&, Item&)>
bool Append(const std::string& value, Options& options) {
    Item item;
    const bool ok = parse(value, item);
    (options.*list).push_back(item);
    return ok;
}

}  // namespace

const std::vector<OptionSpec>& OptionTable() {
    static const std::vector<OptionSpec> table = {
        {"--help", nullptr, "print these options and exit", Switch<&Options::help>},
        {"--report", "PATH", "the report file (its lines: simhost/report.hpp); required",
         Text<&Options::reportPath>},
        {"--plugin", "PATH",
         "DLL to load with LoadLibraryA, after --cwd (a full path; none: no plugin)",
         Text<&Options::pluginPath>},
        // As a player who keeps an old copy of the plugin beside the new one: the same DLL, or
        // another, under a name of its own. Loaded on the host's main thread, as --plugin is.
        {"--second-plugin", "WHEN:PATH",
         "load PATH as a second plugin: WHEN is load (right after --plugin) or a frame F (before "
         "it)",
         [](const std::string& value, Options& options) {
             const std::size_t colon = value.find(':');
             if (colon == std::string::npos || colon + 1 == value.size()) return false;
             const std::string when = value.substr(0, colon);
             options.secondPluginPath = value.substr(colon + 1);
             if (when == "load") {
                 options.secondPluginFrame = Options::kAtLoad;
                 return true;
             }
             return ParseInt(when, options.secondPluginFrame) && options.secondPluginFrame >= 0;
         }},
        {"--cwd", "DIR", "current directory to switch to before loading the plugin",
         Text<&Options::workDir>},
        // A helper DLL loaded before the plugin: its detach at exit records the call site
        // after the plugin's detach has run. By default simhost_exitprobe.dll beside the exe.
        {"--exit-probe", "PATH",
         "DLL recording the call site at exit (default: simhost_exitprobe.dll, or none)",
         Text<&Options::exitProbePath>},
        {"--build", "ID",
         "probe bytes of 1001 or 1002 (the builds the plugin supports; default 1001), of 1011 "
         "1101 1111 3200 3210 (builds it does not) or none",
         [](const std::string& value, Options& options) {
             return ParseBuild(value, options.build);
         }},
        {"--frames", "N", "frames to run (default 100)", Number<&Options::frames>},
        {"--duration-ms", "N", "run for this long instead of a number of frames",
         Number<&Options::durationMs>},
        {"--interval-ms", "N", "pause after each frame (default 5; 0 still yields the CPU)",
         [](const std::string& value, Options& options) {
             return ParseInt(value, options.intervalMs) && options.intervalMs >= 0;
         }},
        // One letter a slot: L live (flag 0), l live (flag 0x7F), F free (0x80), f free
        // (0xFF); a count before a letter repeats it.
        {"--slots", "LAYOUT", "vehicle slots, L l live, F f free: 3L2F = LLLFF (default LLLL)",
         [](const std::string& value, Options& options) {
             return ParseSlots(value, options.slotFlags);
         }},
        {"--count", "N",
         "slotCount the pool reports (default: the slots; may be 0 or less, not more)",
         [](const std::string& value, Options& options) {
             options.slotCountGiven = true;
             return ParseInt(value, options.slotCount);
         }},
        {"--count-at", "F:N", "from frame F on, slotCount is N (repeatable)",
         Append<CountChange, &Options::countChanges, ParseCountChange>},
        {"--null-objects", nullptr, "the pool's objects pointer is null (slot 0's record is null)",
         Switch<&Options::nullObjects>},
        {"--player-from", "F",
         "FindLocalPlayer finds a player from frame F on (default 0; -1 never)",
         Number<&Options::playerFrom>},
        {"--keys", "F1-F2:VK+VK",
         "virtual keys down during frames F1..F2 (or F1 alone; repeatable)",
         Append<KeyRange, &Options::keys, ParseKeyRange>},
        // Frames start interval-ms apart on a fixed schedule, so the frame rate does not
        // drift with the time each frame takes; a frame that ends more than an interval late
        // moves the schedule on (no burst of frames to catch up).
        {"--steady-frames", nullptr, "frames start interval-ms apart on a fixed schedule",
         Switch<&Options::steadyFrames>},
        // What a test judges the worker's pace by: the host's own clock at each frame, and
        // when the worker had asked for its next pass (it then waits for the frame that runs
        // it).
        {"--frame-times", nullptr,
         "record when each frame's hooked call began and ended, and when another thread began "
         "an endless wait",
         Switch<&Options::frameTimes>},
        {"--stall-at", "F:MS", "frame F takes MS ms longer, as a loading screen would (repeatable)",
         Append<Stall, &Options::stalls, ParseStall>},
        {"--churn", nullptr, "remove and create vehicles all through every frame's pause",
         Switch<&Options::churn>},
        {"--no-decoy", nullptr, "outside the hooked call the pool pointer shows the real pool too",
         Switch<&Options::decoy, false>},
        {"--fail-thread-create", nullptr,
         "the C runtime's thread creation fails, from before the plugin loads",
         Switch<&Options::failThreadCreation>},
        // load: before the plugin loads; exit: after the frame loop, so that only the
        // exit-time restore meets it. The host code stays execute-read, so a write faults.
        {"--fail-protect", "WHEN", "make VirtualProtect fail from WHEN on: load or exit",
         [](const std::string& value, Options& options) {
             options.failProtect = value;
             return value == "load" || value == "exit";
         }},
        {"--fail-full-path", nullptr, "GetFullPathNameW fails, from before the plugin loads",
         Switch<&Options::failFullPath>},
        // As another program that rewrote the call site first would leave it: a NOP where
        // the CALL began and the CALL one byte later, so the plugin finds no five-byte CALL
        // there (the callee still runs).
        {"--site-taken", nullptr, "another program has moved the call site's CALL one byte on",
         Switch<&Options::siteTaken>},
        // As another program (an editor, a backup tool) might, so that the plugin cannot
        // write it.
        {"--lock-ini", "F1-F2", "settings file held unshared in frames F1..F2 (or F1; repeatable)",
         Append<FrameRange, &Options::iniLocks, ParseFrameRange>},
        // As a scanner or a sync client might: the file can be written, but nothing can take
        // its place while it is held.
        {"--hold-ini", "F1-F2",
         "settings file held open sharing writing in frames F1..F2 (or F1; repeatable)",
         Append<FrameRange, &Options::iniHolds, ParseFrameRange>},
        // As another game in the same folder would while it saves: the plugin's lock of the
        // settings file, named after its full path in upper case with '/' for '\'.
        {"--hold-save-lock", "F1-F2",
         "the settings file's save lock held in frames F1..F2 (or F1; repeatable)",
         Append<FrameRange, &Options::saveLocks, ParseFrameRange>},
        // As Explorer's Properties would: in decimal (34 hidden, 38 hidden and system, 33
        // read-only). The attributes at the end are reported either way.
        {"--ini-attributes", "N",
         "set the settings file's attributes to N before the load; report them at the end",
         [](const std::string& value, Options& options) {
             return ParseInt(value, options.iniAttributes) && options.iniAttributes >= 0;
         }},
        // What another process saved shows here as soon as it is in the file.
        {"--report-ini", nullptr,
         "before each frame, report the settings file's ENABLE and DELAY when they changed",
         Switch<&Options::reportIni>},
        // As a log viewer might: the previous start's log, which must exist, is held open from
        // before the load to the end, never sharing its deletion; read-write lets others write
        // into it; read-until-thread is read, let go as the next thread (the plugin's worker)
        // starts, before its own code runs (through the exit probe).
        {"--hold-log", "SHARING",
         "hold the old ChromyxCars.log open: read, read-write or read-until-thread",
         [](const std::string& value, Options& options) {
             options.holdLog = value;
             return value == "read" || value == "read-write" || value == "read-until-thread";
         }},
        // NAME has no folder, its case does not matter and a trailing * matches any rest
        // ("ChromyxCars.*"). The system's WriteFile lets such a file take its first N bytes;
        // a write past them puts in what fits and fails with ERROR_DISK_FULL (112), whoever
        // calls it. From before the load to the end, or only while the host's frame is
        // F1..F2. Each refused write is reported.
        {"--disk-full", "NAME:N[:F1-F2]",
         "files NAME get N bytes, then ERROR_DISK_FULL (or only in frames F1..F2); NAME has no "
         "folder, any case, a trailing * matches any rest (ChromyxCars.*)",
         [](const std::string& value, Options& options) {
             return ParseDiskFull(value, options.diskFull);
         }},
        // As a writer behind a cache that loses what it could not place might.
        {"--disk-full-silent", nullptr,
         "a write --disk-full refuses reports success with every byte written",
         [](const std::string& /*value*/, Options& options) {
             options.diskFull.silent = true;
             return true;
         }},
        // As a host might once its plugins are loaded.
        {"--cwd-after-load", "DIR",
         "switch the current directory to DIR right after LoadLibraryA returns",
         Text<&Options::cwdAfterLoad>},
        // As a loading screen would: at most 10 s, reported as "waited NAME yes" or
        // "waited NAME no".
        {"--wait-for", "NAME",
         "before frame 0, wait up to 10 s for a file NAME in the current directory",
         Text<&Options::waitFor>},
        // As --wait-for, for a file that may be there, empty, before it is written.
        {"--wait-for-text", "NAME",
         "before frame 0, wait up to 10 s for a file NAME that holds at least one byte",
         [](const std::string& value, Options& options) {
             options.waitFor = value;
             options.waitForText = true;
             return true;
         }},
        // As a host that quits at once would.
        {"--exit-after-load", nullptr,
         "ExitProcess right after LoadLibraryA returns; no frame runs",
         Switch<&Options::exitAfterLoad>},
        // With a key state of its own: every key up, as GetKeyState reports it on that thread.
        {"--second-thread", nullptr,
         "from frame 1 on, a second thread runs the hooked call every ms",
         Switch<&Options::secondThread>},
        // As a loading thread that is the first through the call and then goes: with every key
        // up on it, N passes a millisecond apart before frame 0.
        {"--loading-thread", "N",
         "before frame 0, another thread runs the hooked call N times, then ends",
         [](const std::string& value, Options& options) {
             return ParseInt(value, options.earlyThreadPasses) && options.earlyThreadPasses > 0;
         }},
        {"--idle-thread", "N",
         "before frame 0, another thread runs the hooked call N times, then stays idle",
         [](const std::string& value, Options& options) {
             options.earlyThreadIdles = true;
             return ParseInt(value, options.earlyThreadPasses) && options.earlyThreadPasses > 0;
         }},
        // As a game whose loop moves to a thread of its own for good; keys are then that
        // thread's, and it is the host's main thread in the report.
        {"--loop-moves-at", "FRAME", "from frame FRAME on, the frame loop runs on another thread",
         [](const std::string& value, Options& options) {
             return ParseInt(value, options.loopMovesAt) && options.loopMovesAt >= 0;
         }},
        // As a loading thread that runs while the frame loop stalls behind a loading screen, with
        // every key up on it: a pass a millisecond apart from the start of the first --stall-at
        // stall, which lasts until one of its passes began the stall's MS after its start, however
        // loaded the machine. Then the thread ends, stays idle, or ticks on to the end of the run.
        {"--stall-thread", "ENDING",
         "during the first --stall-at stall another thread runs the hooked call every ms; then "
         "it ends, idles or ticks",
         [](const std::string& value, Options& options) {
             options.stallThread = value;
             return value == "ends" || value == "idles" || value == "ticks";
         }},
        {"--demo", nullptr, "draw the vehicles and help texts on the console while running",
         Switch<&Options::demo>},
        // tour: a built-in script (on, slower twice, faster, off). keyboard: single keys read
        // from stdin, t e q = Tab+R Tab+E Tab+Q, x or the end of input = quit. The script
        // decides how long the host runs (--frames and --duration-ms are unused).
        {"--demo-script", "NAME", "--demo that presses chords itself: tour, or keyboard (stdin)",
         [](const std::string& value, Options& options) {
             options.demoScript = value;
             options.demo = true;
             return value == "tour" || value == "keyboard";
         }},
        {"--demo-live", nullptr, "--demo that redraws the vehicles in place (for a terminal)",
         [](const std::string& /*value*/, Options& options) {
             options.demo = true;
             options.demoLive = true;
             return true;
         }},
        {"--demo-plain", nullptr, "--demo without colour codes; also when NO_COLOR is not empty",
         [](const std::string& /*value*/, Options& options) {
             options.demo = true;
             options.demoPlain = true;
             return true;
         }},
    };
    return table;
}

}  // namespace simhost
