#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the simulated host recorded about one run (the line format is the host's, see
// simhost/report.hpp), in a form tests can query.
namespace e2e {

struct HelpText {
    int frame = 0;
    bool onMainThread = false;
    std::array<long, 3> args{};
    std::string text;
};

struct PlayerLookup {
    int frame = 0;
    bool onMainThread = false;
    int argument = 0;
    bool found = false;
};

struct ColourChange {
    int frame = 0;
    long long micros = 0;  // when the host saw the change
    bool insideHookedCall = false;
    long long callStartMicros = -1;          // inside: when that hooked call began
    long long previousCallStartMicros = -1;  // inside: when the frame before's call began
    int slot = 0;
    std::array<int, 4> colours{};
};

// One frame's hooked call on the host's clock (--frame-times).
struct FrameTime {
    int frame = 0;
    long long callStartMicros = 0;
    long long callEndMicros = 0;
};

struct MessageBoxShown {
    bool onMainThread = false;
    unsigned flags = 0;
    std::string caption;
    std::string text;
};

struct HostReport {
    std::vector<std::string> lines;

    // "E8 6A 40 EC FF"; empty when not recorded.
    std::string siteBefore;
    std::string siteAfterLoad;
    std::string siteAtExit;
    // Where the site's CALL leads after loading: plugin, host, other or none.
    std::string siteTargetAfterLoad;
    std::string base;

    bool loaded = false;
    bool ended = false;                       // the frame loop ran to its end
    std::map<std::string, long long> totals;  // the end line's counters

    std::vector<HelpText> helpTexts;
    std::vector<PlayerLookup> playerLookups;
    std::vector<ColourChange> colourChanges;
    std::vector<FrameTime> frameTimes;  // in frame order
    std::vector<long long> waitMicros;  // when another thread began an endless wait, in order
    std::vector<MessageBoxShown> messageBoxes;
    std::vector<std::string> faults;

    // A counter of the end line; -1 when the host did not get there.
    long long Total(const std::string& name) const;
    std::vector<ColourChange> ChangesOfSlot(int slot) const;
};

HostReport ParseHostReport(const std::string& text);

// The colour number a player sees after `colour`: 127, 128, ... 228, then 127 again.
constexpr int NextColour(int colour) {
    return colour == 228 ? 127 : colour + 1;
}

}  // namespace e2e
