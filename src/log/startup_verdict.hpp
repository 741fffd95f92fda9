#pragma once

#include <cstdint>
#include <string>

#include "src/log/startup_report.hpp"

// The log's conclusion for the player: can cycling work this session, and if not, why not
// and what to do. One line, no line end.
std::string StartupVerdict(const StartupReport& report);

// The game versions the plugin works with, as the player reads them: "1001 and 1002".
std::string ServedBuildsText();

// The chord of INDEX with a function key as the player presses it ("Tab+R"; "Tab" when the
// two are one key).
std::string ChordText(std::int32_t indexKey, std::int32_t functionKey);
