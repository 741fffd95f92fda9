#pragma once

#include <string>

#include "src/log/startup_report.hpp"

// What the plugin decided at start, as the lines of its log tell the player.

// The log's lines for this start, each ending in "\n": plain ASCII but for the
// files' names, which are UTF-8 as the system gives them; well under 4 KiB. After
// the version comes the verdict: whether cycling can work this session and, if not, why and
// what the player can do; the detail lines and notes on the settings follow.
std::string StartupLogText(const StartupReport& report);
