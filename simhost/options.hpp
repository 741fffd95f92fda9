#pragma once

// Command line of simhost.exe, the simulated host. The options are the table in
// option_table.cpp, each with its syntax and a line of help there; `simhost --help` prints
// them. Every option is optional except --report.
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
    bool silent = false;  // a refused write reports every byte written
    std::int64_t roomBytes = 0;
    std::int32_t firstFrame = kAlways;
    std::int32_t lastFrame = kAlways;
};

struct Options {
    std::string reportPath;
    std::string pluginPath;
    // --second-plugin: another DLL loaded as a plugin, right after the first or before a frame.
    std::string secondPluginPath;  // empty: none
    std::int32_t secondPluginFrame = kAtLoad;
    static constexpr std::int32_t kAtLoad = -1;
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
    bool frameTimes = false;
    std::vector<Stall> stalls;
    bool churn = false;
    bool decoy = true;
    bool failThreadCreation = false;
    bool secondThread = false;
    // A thread through the hooked call before frame 0: that many passes, then it ends or idles.
    std::int32_t earlyThreadPasses = 0;
    bool earlyThreadIdles = false;
    std::int32_t loopMovesAt = -1;  // from this frame on, the frame loop runs on another thread
    std::string stallThread;  // "", or what the stall's thread does after it: ends, idles, ticks
    std::string failProtect;  // empty, "load" or "exit"
    bool failFullPath = false;
    bool siteTaken = false;
    std::vector<FrameRange> iniLocks;
    std::vector<FrameRange> iniHolds;
    std::vector<FrameRange> saveLocks;
    std::int32_t iniAttributes = -1;  // -1: the settings file's attributes are left alone
    bool reportIni = false;
    std::string holdLog;  // empty, "read" or "read-write"
    DiskFull diskFull;
    std::string cwdAfterLoad;
    std::string waitFor;
    bool waitForText = false;  // --wait-for-text: the file must not be empty either
    bool exitAfterLoad = false;
    bool demo = false;
    std::string demoScript;  // empty: keys from --keys only
    bool demoLive = false;
    bool demoPlain = false;
    bool help = false;  // --help: print the options and run nothing
};

// One option of the command line.
struct OptionSpec {
    const char* name;   // "--frames"
    const char* value;  // the placeholder --help shows for its value ("N"); null: it takes none
    const char* help;   // one line
    // Takes the option's value (empty for one that takes none) into options; false when
    // the value is bad.
    bool (*apply)(const std::string& value, Options& options);
};

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& OptionTable();

// Fills options from argv; on a bad command line returns false with a message in error.
// Stops at --help, which needs no other option.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// What --help prints: a usage line, then each option of the table on a line of its own.
std::string OptionsHelp();

}  // namespace simhost
