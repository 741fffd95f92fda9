#pragma once

#include <atomic>
#include <string>

#include "src/plugin_log.hpp"
#include "src/settings.hpp"

// What this start found, from the load to the start-up log.
struct StartupReport {
    // Full paths, fixed at the load from the current directory of that moment: the host may
    // change its current directory afterwards. The chords write the settings file here.
    std::wstring settingsPath = kSettingsPath;
    std::wstring logPath = kLogPath;
    SettingsLoad settingsLoad;  // what the load found and put in force
    // The worker could not start: nothing cycles the colours in this process. Set on the
    // loader's thread, read on the host's.
    std::atomic<bool> cyclingUnavailable{false};
    // Set at the end of start-up: the worker composes the log's lines before its first pass.
    bool composeLog = false;
    // The log's lines, written by the worker before its first pass; emptied once written.
    std::string logText;

    // The log's lines from these findings and what the host event found of the host.
    std::string Compose() const;
};
