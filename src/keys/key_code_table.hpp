#pragma once

#include <string>

// The named key codes as a plain-text table for the player's README: LF line ends, each line
// indented by two spaces, several codes to a line. A file of its own, so that the plugin DLL,
// which never writes the README, does not carry it.
std::string KeyCodeTableText();
