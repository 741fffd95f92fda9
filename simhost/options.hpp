#pragma once

// Command line of simhost.exe, the simulated host. Every option is optional except --report.
//
//   --report PATH          report file (line format: see report.hpp)
//   --plugin PATH          DLL to load with LoadLibraryA; none: the host runs without a plugin
//   --cwd DIR              current directory to switch to before loading the plugin
//   --exit-probe PATH      helper DLL loaded before the plugin that records the call site at
//                          exit (default: simhost_exitprobe.dll beside the exe; "none": skip)
//   --build ID             build whose probe bytes the host carries: 1001 1002 1011 1101 1111
//                          3200 3210, or none (default 1001)
//   --frames N             frames to run (default 100)
//   --duration-ms N        run for this long instead of a number of frames
//   --interval-ms N        pause after each frame (default 5; 0 still yields the CPU)
//   --slots LAYOUT           vehicle slots, one letter each, optionally preceded by a count:
//                          L live (flag 0), l live (flag 0x7F), F free (0x80), f free (0xFF);
//                          "3L2F" = LLLFF (default LLLL)
//   --count N              slotCount the pool reports (default: number of slots; may be 0 or
//                          negative, never more than the slots)
//   --count-at F:N         from frame F on, slotCount is N (repeatable)
//   --null-objects         the pool's objects pointer is null (slot 0's record is null)
//   --player-from F        FindLocalPlayer finds a player from frame F on (default 0; -1 never)
//   --keys F1-F2:VK+VK     virtual keys down during frames F1..F2 (or F1 alone; repeatable)
//   --steady-frames        frames start interval-ms apart on a fixed schedule, so the frame
//                          rate does not drift with the time each frame takes; a frame that
//                          ends more than an interval late moves the schedule on (no burst)
//   --stall-at F:MS        frame F takes MS ms longer, as a loading screen would (repeatable)
//   --churn                remove and create vehicles all through every frame's pause
//   --no-decoy             outside the hooked call the pool pointer shows the real pool too
//   --fail-thread-create   make the C runtime's thread creation fail before loading the plugin
//   --fail-protect WHEN    make VirtualProtect fail from "load" (before the plugin loads) or
//                          from "exit" (after the frame loop, so only the exit-time restore
//                          meets it); the host code stays execute-read, so a write faults
//   --site-taken           the call site as another program that rewrote it first would leave
//                          it: a NOP where the CALL began and the CALL one byte later, so the
//                          plugin finds no five-byte CALL there (the callee still runs)
//   --lock-ini F1-F2       hold the settings file open without sharing during frames F1..F2
//                          (or F1 alone; repeatable), so that the plugin cannot write it
//   --disk-full NAME:N[:F1-F2]
//                          a full disk for the files named NAME (no folder; case does not
//                          matter; a trailing * matches any rest, "ChromyxCars.*"): the
//                          system's WriteFile lets such a file take its first N bytes, and a
//                          write past them puts in what fits and fails with ERROR_DISK_FULL
//                          (112), whoever calls it. From before the load to the end, or only
//                          while the host's frame is F1..F2. Each refused write is reported
//   --cwd-after-load DIR   switch the current directory to DIR right after LoadLibraryA
//                          returns, as a host might once its plugins are loaded
//   --wait-for NAME        before the first frame, wait (at most 10 s) until a file NAME exists
//                          in the current directory (the plugin's log, say), as a loading
//                          screen would; reported as "waited NAME yes" or "waited NAME no"
//   --exit-after-load      end the process (ExitProcess) right after LoadLibraryA returns,
//                          as a host that quits at once would; no frame runs
//   --second-thread        from frame 1 on, a second host thread runs the frame routine
//                          through the hooked call every millisecond, with a key state of
//                          its own (every key up, as GetKeyState reports it on that thread)
//   --demo                 draw the vehicles and help texts on the console while running
//   --demo-script NAME     --demo that presses chords by itself: "tour" (a built-in script:
//                          on, slower twice, faster, off) or "keyboard" (single keys read from
//                          stdin: t e q = Tab+R Tab+E Tab+Q, x or end of input = quit); the
//                          script decides how long the host runs (--frames, --duration-ms unused)
//   --demo-live            --demo that redraws the vehicles in place (for a terminal)
//   --demo-plain           --demo without colour codes; also when NO_COLOR is set and not empty
//
// Outside the hooked call the pool pointer shows a decoy pool (while a player exists) or an
// unreadable page (before), so a pool access from the wrong moment or thread shows up.

#include <cstdint>
#include <string>
#include <vector>

namespace simhost {

struct KeyRange {
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    std::vector<int> keys;
};

struct FrameRange {
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
};

struct CountChange {
    std::int32_t frame = 0;
    std::int32_t slotCount = 0;
};

struct Stall {
    std::int32_t frame = 0;
    std::int32_t milliseconds = 0;
};

struct DiskFull {
    static constexpr std::int32_t kAlways = INT32_MIN;
    std::string pattern;  // empty: the disk has room
    std::int64_t roomBytes = 0;
    std::int32_t firstFrame = kAlways;
    std::int32_t lastFrame = kAlways;
};

struct Options {
    std::string reportPath;
    std::string pluginPath;
    std::string workDir;
    std::string exitProbePath;  // empty: beside the exe
    std::int32_t build = 1001;
    std::int32_t frames = 100;
    std::int32_t durationMs = 0;
    std::int32_t intervalMs = 5;
    std::vector<std::int8_t> slotFlags{0, 0, 0, 0};
    bool slotCountGiven = false;
    std::int32_t slotCount = 0;
    std::vector<CountChange> countChanges;
    bool nullObjects = false;
    std::int32_t playerFrom = 0;
    std::vector<KeyRange> keys;
    bool steadyFrames = false;
    std::vector<Stall> stalls;
    bool churn = false;
    bool decoy = true;
    bool failThreadCreation = false;
    bool secondThread = false;
    std::string failProtect;  // empty, "load" or "exit"
    bool siteTaken = false;
    std::vector<FrameRange> iniLocks;
    DiskFull diskFull;
    std::string cwdAfterLoad;
    std::string waitFor;
    bool exitAfterLoad = false;
    bool demo = false;
    std::string demoScript;  // empty: keys from --keys only
    bool demoLive = false;
    bool demoPlain = false;
};

// Fills options from argv; on a bad command line returns false with a message in error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

}  // namespace simhost
