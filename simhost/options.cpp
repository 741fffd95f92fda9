#include "simhost/options.hpp"

#include <cerrno>
#include <cstdlib>

namespace simhost {
namespace {

bool ParseInt(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

bool ParseBuild(const std::string& text, std::int32_t& build) {
    if (text == "none") {
        build = 0;
        return true;
    }
    return ParseInt(text, build);
}

bool ParseSlots(const std::string& text, std::vector<std::int8_t>& flags) {
    flags.clear();
    std::size_t repeat = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            repeat = repeat * 10 + static_cast<std::size_t>(c - '0');
            if (repeat > 100000) return false;
            continue;
        }
        std::int8_t flag = 0;
        switch (c) {
            case 'L':
                flag = 0;
                break;
            case 'l':
                flag = 0x7F;
                break;
            case 'F':
                flag = static_cast<std::int8_t>(0x80);
                break;
            case 'f':
                flag = static_cast<std::int8_t>(0xFF);
                break;
            default:
                return false;
        }
        flags.insert(flags.end(), repeat == 0 ? 1 : repeat, flag);
        repeat = 0;
    }
    return repeat == 0;
}

// "F:N"
bool ParseCountChange(const std::string& text, CountChange& change) {
    const auto colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), change.frame) &&
           ParseInt(text.substr(colon + 1), change.slotCount);
}

// "F1-F2" or "F"
bool ParseFrameRange(const std::string& text, FrameRange& range) {
    const auto dash = text.find('-', 1);
    if (dash == std::string::npos) {
        if (!ParseInt(text, range.firstFrame)) return false;
        range.lastFrame = range.firstFrame;
        return true;
    }
    return ParseInt(text.substr(0, dash), range.firstFrame) &&
           ParseInt(text.substr(dash + 1), range.lastFrame);
}

// "F1-F2:VK+VK" or "F:VK"
bool ParseKeyRange(const std::string& text, KeyRange& range) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string frames = text.substr(0, colon);
    const auto dash = frames.find('-', 1);
    if (dash == std::string::npos) {
        if (!ParseInt(frames, range.firstFrame)) return false;
        range.lastFrame = range.firstFrame;
    } else if (!ParseInt(frames.substr(0, dash), range.firstFrame) ||
               !ParseInt(frames.substr(dash + 1), range.lastFrame)) {
        return false;
    }
    std::string keys = text.substr(colon + 1);
    range.keys.clear();
    std::size_t start = 0;
    while (start <= keys.size()) {
        const auto plus = keys.find('+', start);
        const std::string one = keys.substr(start, plus == std::string::npos ? plus : plus - start);
        std::int32_t key = 0;
        if (!ParseInt(one, key) || key < 0 || key > 255) return false;
        range.keys.push_back(key);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return true;
}

// "F:MS"
bool ParseStall(const std::string& text, Stall& stall) {
    const auto colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), stall.frame) &&
           ParseInt(text.substr(colon + 1), stall.milliseconds) && stall.milliseconds >= 0;
}

// "NAME:N" or "NAME:N:F1-F2"
bool ParseDiskFull(const std::string& text, DiskFull& diskFull) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    diskFull.pattern = text.substr(0, colon);
    const auto second = text.find(':', colon + 1);
    std::int32_t room = 0;
    if (!ParseInt(text.substr(colon + 1, second == std::string::npos ? second : second - colon - 1),
                  room) ||
        room < 0) {
        return false;
    }
    diskFull.roomBytes = room;
    if (second == std::string::npos) return true;
    FrameRange frames;
    if (!ParseFrameRange(text.substr(second + 1), frames)) return false;
    diskFull.firstFrame = frames.firstFrame;
    diskFull.lastFrame = frames.lastFrame;
    return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        bool ok = true;
        bool tookValue = true;
        if (name == "--report") {
            options.reportPath = value;
        } else if (name == "--plugin") {
            options.pluginPath = value;
        } else if (name == "--cwd") {
            options.workDir = value;
        } else if (name == "--exit-probe") {
            options.exitProbePath = value;
        } else if (name == "--build") {
            ok = ParseBuild(value, options.build);
        } else if (name == "--frames") {
            ok = ParseInt(value, options.frames);
        } else if (name == "--duration-ms") {
            ok = ParseInt(value, options.durationMs);
        } else if (name == "--interval-ms") {
            ok = ParseInt(value, options.intervalMs) && options.intervalMs >= 0;
        } else if (name == "--slots") {
            ok = ParseSlots(value, options.slotFlags);
        } else if (name == "--count") {
            ok = ParseInt(value, options.slotCount);
            options.slotCountGiven = true;
        } else if (name == "--count-at") {
            CountChange change;
            ok = ParseCountChange(value, change);
            options.countChanges.push_back(change);
        } else if (name == "--stall-at") {
            Stall stall;
            ok = ParseStall(value, stall);
            options.stalls.push_back(stall);
        } else if (name == "--player-from") {
            ok = ParseInt(value, options.playerFrom);
        } else if (name == "--demo-script") {
            ok = value == "tour" || value == "keyboard";
            options.demoScript = value;
            options.demo = true;
        } else if (name == "--fail-protect") {
            ok = value == "load" || value == "exit";
            options.failProtect = value;
        } else if (name == "--keys") {
            KeyRange range;
            ok = ParseKeyRange(value, range);
            options.keys.push_back(range);
        } else if (name == "--disk-full") {
            ok = ParseDiskFull(value, options.diskFull);
        } else if (name == "--wait-for") {
            options.waitFor = value;
        } else if (name == "--cwd-after-load") {
            options.cwdAfterLoad = value;
        } else if (name == "--lock-ini") {
            FrameRange range;
            ok = ParseFrameRange(value, range);
            options.iniLocks.push_back(range);
        } else {
            tookValue = false;
            if (name == "--null-objects") {
                options.nullObjects = true;
            } else if (name == "--steady-frames") {
                options.steadyFrames = true;
            } else if (name == "--churn") {
                options.churn = true;
            } else if (name == "--no-decoy") {
                options.decoy = false;
            } else if (name == "--exit-after-load") {
                options.exitAfterLoad = true;
            } else if (name == "--second-thread") {
                options.secondThread = true;
            } else if (name == "--fail-thread-create") {
                options.failThreadCreation = true;
            } else if (name == "--site-taken") {
                options.siteTaken = true;
            } else if (name == "--demo") {
                options.demo = true;
            } else if (name == "--demo-live") {
                options.demo = true;
                options.demoLive = true;
            } else if (name == "--demo-plain") {
                options.demo = true;
                options.demoPlain = true;
            } else {
                error = "unknown option " + name;
                return false;
            }
        }
        if (tookValue && !hasValue) ok = false;
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
        if (tookValue) ++i;
    }
    // The convention of terminal programs: any non-empty NO_COLOR turns colour codes off.
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && *noColour != '\0') options.demoPlain = true;
    if (options.reportPath.empty()) {
        error = "--report is required";
        return false;
    }
    if (!options.demoScript.empty()) {
        options.frames = INT32_MAX;
        options.durationMs = 0;
    }
    const auto slots = static_cast<std::int32_t>(options.slotFlags.size());
    if (!options.slotCountGiven) options.slotCount = slots;
    if (options.slotCount > slots) {
        error = "--count is larger than the number of slots";
        return false;
    }
    for (const auto& change : options.countChanges) {
        if (change.slotCount > slots) {
            error = "--count-at is larger than the number of slots";
            return false;
        }
    }
    return true;
}

}  // namespace simhost
