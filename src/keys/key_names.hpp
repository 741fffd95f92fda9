#pragma once

#include <cstdint>
#include <string>

// Names of the virtual-key codes a player is likely to put in the settings file: the log and
// the player's README both take them from here.

// The codes a key can have; anything else never reads as down.
constexpr std::int32_t kFirstKeyCode = 1;
constexpr std::int32_t kLastKeyCode = 254;
constexpr bool IsKeyCode(std::int32_t code) {
    return code >= kFirstKeyCode && code <= kLastKeyCode;
}

struct KeyName {
    std::int32_t code;
    const char* name;
};

// Every named code, in ascending order.
const KeyName* KeyNamesBegin();
const KeyName* KeyNamesEnd();

// The key's name ("Tab", "R", "F5", "Numpad 0"), or "key <code>" for a code without one.
std::string KeyNameText(std::int32_t code);

// The named codes as a plain-text table for the player's README: LF line ends, each line
// indented by two spaces, several codes to a line.
std::string KeyCodeTableText();
