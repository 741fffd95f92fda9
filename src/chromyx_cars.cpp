#include "src/chromyx_cars.hpp"

#include <functional>
#include <thread>
#include <utility>

#include "plugin/host_tick_event.hpp"
#include "src/platform.hpp"
#include "src/settings.hpp"
#include "src/startup_log.hpp"

ChromyxCars::ChromyxCars() {
    // This runs inside the loader's call into the library: nothing may escape into the host,
    // and a step that fails must not stop the ones after it.
    try {
        platform::Platform().pinOwnModule();  // the worker and the hooked call run our code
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
            log.Start(ComposeStartupLog(false));
        } catch (...) {
        }
    }
}

void ChromyxCars::LoadSettings() {
    settingsLoad_ = LoadSettingsFile(kSettingsPath);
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
    facts.values = settingsLoad_.values;  // what LoadSettings put in force
    facts.replaced = settingsLoad_.replaced;
    facts.workerStarted = workerStarted;
    return StartupLogText(facts);
}

void ChromyxCars::WriteStartupLog() {
    if (startupLogText_.empty()) return;
    log.Start(startupLogText_);
    std::string().swap(startupLogText_);  // written once; the text is not needed again
}

void ChromyxCars::StartWorker() {
    std::thread(&ChromyxCars::RunColourCycle, this).detach();
}
