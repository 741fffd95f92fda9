#include "src/chromyx_cars.hpp"

#include <functional>
#include <thread>
#include <utility>

#include "plugin/host_tick_event.hpp"
#include "src/platform.hpp"
#include "src/settings.hpp"
#include "src/startup_log.hpp"

namespace {

// The file's full path from the current directory now; the name as it stands when it has none.
std::string FullPath(const char* name) {
    std::string full = platform::Platform().fullPath(name);
    return full.empty() ? std::string(name) : full;
}

}  // namespace

ChromyxCars::ChromyxCars() {
    // This runs inside the loader's call into the library: nothing may escape into the host,
    // and a step that fails must not stop the ones after it.
    try {
        platform::Platform().pinOwnModule();  // the worker and the hooked call run our code
    } catch (...) {
    }
    try {
        // Removes the previous start's log now: the host may end before the worker runs.
        log.Begin(FullPath(kLogPath));
    } catch (...) {
    }
    try {
        LoadSettings();
    } catch (...) {
    }
    try {
        RegisterHostTickHandlers();
    } catch (...) {
    }
    // The log is composed here but written by the worker before its first pass: the file's
    // creation costs more than the rest of the start-up, and the loader's thread need not wait.
    try {
        startupLogText_ = ComposeStartupLog(true);
    } catch (...) {
    }
    try {
        StartWorker();
    } catch (...) {
        cyclingUnavailable = true;
    }
    if (cyclingUnavailable) {
        try {
            static_cast<void>(log.Start(ComposeStartupLog(false)));
        } catch (...) {
        }
    }
}

void ChromyxCars::LoadSettings() {
    settingsPath_ = FullPath(kSettingsPath);
    settingsLoad_ = LoadSettingsFile(settingsPath_);
    UseSettings(settingsLoad_.values);
}

void ChromyxCars::UseSettings(const SettingsValues& values) {
    enabled = values.enabled;
    delayMs = values.delayMs;
    keyIndex = values.keyIndex;
    keyAdd = values.keyAdd;
    keySub = values.keySub;
    keyToggle = values.keyToggle;
}

std::string ChromyxCars::ComposeStartupLog(bool workerStarted) {
    StartupFacts facts;
    facts.hostBuild = plugin::HostVersion();
    facts.buildServed = plugin::HostTickEvent::Serves(facts.hostBuild);
    facts.callSite = plugin::hostTickEvent().HookOutcome();
    facts.settingsFile = settingsLoad_.file;
    facts.settingsPath = settingsPath_;
    facts.logPath = log.path();
    facts.values = settingsLoad_.values;  // what LoadSettings put in force
    facts.replaced = settingsLoad_.replaced;
    facts.partlyRead = settingsLoad_.partlyRead;
    facts.workerStarted = workerStarted;
    return StartupLogText(facts);
}

void ChromyxCars::WriteStartupLog() {
    if (startupLogText_.empty()) return;
    static_cast<void>(log.Start(startupLogText_));  // no log: the plugin works on without it
    std::string().swap(startupLogText_);            // written once; the text is not needed again
}

void ChromyxCars::StartWorker() {
    std::thread(&ChromyxCars::RunColourCycle, this).detach();
}
