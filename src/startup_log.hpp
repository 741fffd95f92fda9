#pragma once

#include <string>

#include "src/startup_report.hpp"

// What the plugin decided at start, as the lines of its log tell the player.

// The log's lines for this start, each ending in "\n": plain ASCII, well under 4 KiB. After
// the version comes the verdict: whether cycling can work this session and, if not, why and
// what the player can do; the detail lines and notes on the settings follow.
std::string StartupLogText(const StartupReport& report);

// True when the plugin takes part in the game this session: its build is served and its
// call is diverted. Otherwise the values read only would be in force.
bool PluginActive(const StartupReport& report);
