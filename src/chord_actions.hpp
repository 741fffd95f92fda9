#pragma once

#include "src/platform.hpp"
#include "src/plugin_log.hpp"
#include "src/settings_values.hpp"

// Shows a chord's message; `error` is its write-back's of `value` (none: it was saved). A
// change not saved says so after the message and in the log.
void ConfirmChord(PluginLog& log, const char* message, platform::SystemError error,
                  const SettingKey& key, const char* value);
