/*
 * Turns the text given with an option into numbers, slot flags, key lists and frame ranges.
 * ParseInt does the number work for the other parsers except ParseSlots, which counts digits
 * itself. The compound forms are cut at ':', '-' or '+' and each piece must parse in full. A false
 * result may leave the output partly filled, so callers should give up on it.
 */
#include "simhost/option_values.hpp"

#include <cerrno>
#include <cstdlib>

namespace simhost {

bool ParseInt(const std::string& text, std::int32_t& value) {
    // strtoll reads empty text as 0 with the end pointer on the terminator, which the check below
    // would accept.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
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
            // Digits build up the count for the next letter: in "3L2F", 3 gives three 0 flags,
            // then 2 gives two 0x80 flags. The limit is checked at each digit, so the sum cannot
            // overflow.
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
    // A count left over has no letter to repeat, as in "3L2".
    return repeat == 0;
}

bool ParseCountChange(const std::string& text, CountChange& change) {
    const auto colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), change.frame) &&
           ParseInt(text.substr(colon + 1), change.slotCount);
}

bool ParseFrameRange(const std::string& text, FrameRange& range) {
    // From the second character on, so that a first frame may be negative.
    const auto dash = text.find('-', 1);
    // With no second number the range is one frame. "-5" lands here because its sign is skipped,
    // while "-5--2" splits into -5 and -2.
    if (dash == std::string::npos) {
        if (!ParseInt(text, range.firstFrame)) return false;
        range.lastFrame = range.firstFrame;
        return true;
    }
    return ParseInt(text.substr(0, dash), range.firstFrame) &&
           ParseInt(text.substr(dash + 1), range.lastFrame);
}

bool ParseKeyRange(const std::string& text, KeyRange& range) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    FrameRange frames;
    if (!ParseFrameRange(text.substr(0, colon), frames)) return false;
    range.firstFrame = frames.firstFrame;
    range.lastFrame = frames.lastFrame;
    const std::string keys = text.substr(colon + 1);
    range.keys.clear();
    std::size_t start = 0;
    // The bound includes the size so that an empty last piece is still parsed and refused: "3:"
    // and "3:9+" both fail.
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

bool ParseStall(const std::string& text, Stall& stall) {
    const auto colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), stall.frame) &&
           ParseInt(text.substr(colon + 1), stall.milliseconds) && stall.milliseconds >= 0;
}

bool ParseDiskFull(const std::string& text, DiskFull& diskFull) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    diskFull.pattern = text.substr(0, colon);
    const auto second = text.find(':', colon + 1);
    std::int32_t room = 0;
    // Without a second colon the length is npos, so the byte count runs to the end of the text.
    if (!ParseInt(text.substr(colon + 1, second == std::string::npos ? second : second - colon - 1),
                  room) ||
        room < 0) {
        return false;
    }
    diskFull.roomBytes = room;
    // The frame fields keep the values they had when no range is given.
    if (second == std::string::npos) return true;
    FrameRange frames;
    if (!ParseFrameRange(text.substr(second + 1), frames)) return false;
    diskFull.firstFrame = frames.firstFrame;
    diskFull.lastFrame = frames.lastFrame;
    return true;
}

}  // namespace simhost
