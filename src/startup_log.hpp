#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "injector/attach_outcome.hpp"
#include "src/settings.hpp"
#include "src/settings_values.hpp"

// What the plugin decided at start, as the lines of its log tell the player.

// Whether the host's frame call was diverted to the plugin, or why not.
enum class CallSiteOutcome {
    kDiverted,
    kNotDiverted,     // for no reason the hook layer names
    kBuildNotServed,  // not tried
    kNotAFiveByteCall,
    kUnreadable,
    kProtectionRefused,
};

// What the hook layer's own outcome of the attach means for the log.
CallSiteOutcome CallSiteOutcomeOf(injector::attach_outcome outcome);

struct StartupFacts {
    std::int32_t hostBuild = 0;  // 0: no build matched
    bool buildServed = false;
    CallSiteOutcome callSite = CallSiteOutcome::kBuildNotServed;
    SettingsFileState settingsFile = SettingsFileState::kFound;
    SettingsValues values;  // in force
    std::vector<ReplacedValue> replaced;
    bool workerStarted = false;
};

// The log's lines for this start, each ending in "\n": plain ASCII, well under 4 KiB.
std::string StartupLogText(const StartupFacts& facts);

// The line for a chord's change that the settings file did not take.
std::string NotSavedLogLine(const SettingKey& key, const std::string& value);
