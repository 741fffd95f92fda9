#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "injector/attach_outcome.hpp"
#include "src/platform.hpp"
#include "src/settings.hpp"
#include "src/settings_values.hpp"

// What the plugin decided at start, as the lines of its log tell the player.

struct StartupFacts {
    std::int32_t hostBuild = 0;  // 0: no build matched
    bool buildServed = false;
    // The hook layer's outcome of diverting the host's frame call.
    injector::attach_outcome callSite = injector::attach_outcome::not_tried;
    SettingsFileState settingsFile = SettingsFileState::kFound;
    std::wstring settingsPath;  // full path
    std::wstring logPath;       // full path
    SettingsValues values;      // in force
    std::vector<ReplacedValue> replaced;
    std::vector<PartlyReadValue> partlyRead;
    bool workerStarted = false;
};

// The log's lines for this start, each ending in "\n": plain ASCII but for the
// files' names, which are UTF-8 as the system gives them; well under 4 KiB. After
// the version comes the verdict: whether cycling can work this session and, if not, why and
// what the player can do; the detail lines and notes on the settings follow.
std::string StartupLogText(const StartupFacts& facts);

// The line for a chord's change that the settings file did not take: why (from the system's
// error of the step that failed) and what the player can do.
std::string NotSavedLogLine(const SettingKey& key, const std::string& value,
                            platform::SystemError error);
