#pragma once

#include <string>

#include "src/platform/platform.hpp"
#include "src/settings/settings_values.hpp"

// The log's line for a chord's change that the settings file did not take: why (from the
// system's error of the step that failed), what the player can do, and that the value is
// written with the next change that saves.
std::string NotSavedLogLine(const SettingKey& key, const std::string& value,
                            platform::SystemError error);
// The log's line for such a value once a later change saved it.
std::string SavedLaterLogLine(const SettingKey& key, const std::string& value);
