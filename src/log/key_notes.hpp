#pragma once

#include <string>
#include <vector>

#include "src/settings/settings_values.hpp"

// Notes for the log on key codes a player most likely got wrong, though the plugin uses them
// as they are: codes no key has, and function keys that share a key. One line each, no line
// ends.
std::vector<std::string> KeyNotes(const SettingsValues& values);
