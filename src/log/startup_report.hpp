#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "injector/attach_outcome.hpp"
#include "src/log/plugin_log.hpp"
#include "src/settings/settings.hpp"

// What this start found, from the load to the start-up log.
struct StartupReport {
    // Full paths, fixed at the load from the current directory of that moment: the host may
    // change its current directory afterwards. The chords write the settings file here.
    std::wstring settingsPath = kSettingsPath;
    std::wstring logPath = kLogPath;
    SettingsLoad settingsLoad;  // what the load found and put in force
    // What the host event found of the host, taken once the frame handler is registered.
    std::int32_t hostBuild = 0;  // 0: no build matched
    bool buildServed = false;
    injector::attach_outcome callSite = injector::attach_outcome::not_tried;
    // The worker could not start: nothing cycles the colours in this process. Set on the
    // loader's thread, read on the host's.
    std::atomic<bool> cyclingUnavailable{false};
    // Set at the end of start-up: the worker composes the log's lines before its first pass.
    bool composeLog = false;
    // The log's lines, written by the worker before its first pass; emptied once written.
    std::string logText;

    // Fills the host's findings from the host event.
    void TakeHostFindings();
    // The log's lines from these findings.
    std::string Compose() const;
};
