#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "injector/attach_outcome.hpp"
#include "src/log/log_file.hpp"
#include "src/settings/settings.hpp"

// What the log says: what this start found, and the lines the player reads from it.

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

    // Fills the host's findings from the host event.
    void TakeHostFindings();
    // The log's lines for this start, each ending in "\n": plain ASCII but for the files'
    // names, which are UTF-8 as the system gives them; well under 4 KiB. After the version
    // comes the verdict: whether cycling can work this session and, if not, why and what the
    // player can do; the detail lines and notes on the settings follow.
    std::string Compose() const;
};

// The game versions the plugin works with, as the player reads them: "1001 and 1002" (or
// "1001 or 1002").
std::string ServedBuildsText(const char* beforeLast = " and ");

// The chord of INDEX with a function key as the player presses it ("Tab+R"; "Tab" when the
// two are one key).
std::string ChordText(std::int32_t indexKey, std::int32_t functionKey);

// The line a later copy of the plugin in the same game writes in a log of its own: that it did
// nothing, and which file to remove (`modulePath`, its own DLL).
std::string LaterCopyText(const std::wstring& modulePath);
