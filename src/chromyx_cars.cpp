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
    try {
        StartWorker();
    } catch (...) {
        cyclingUnavailable = true;
    }
    try {
        WriteStartupLog();
    } catch (...) {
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

void ChromyxCars::RegisterHostTickHandlers() {
    auto& event = plugin::hostTickEvent();
    {
        // The first handler on the event is what hooks the host's frame.
        std::function<void()> keyHandler = [this] {
            try {
                HandleKeys();
            } catch (...) {
                // A message that could not be built is lost; the frame goes on.
            }
        };
        event.AddHandler(event.after, keyHandler);
    }
    std::function<void()> passHandler = [this] { mainThreadPass.Serve(); };
    event.AddHandler(event.after, passHandler);
    mainThreadPass.SetServed(event.IsHooked());
}

void ChromyxCars::WriteStartupLog() {
    StartupFacts facts;
    facts.hostBuild = plugin::HostVersion();
    facts.buildServed = plugin::HostTickEvent::Serves(facts.hostBuild);
    facts.callSite = plugin::hostTickEvent().HookOutcome();
    facts.settingsFile = settingsLoad_.file;
    facts.values = {enabled, delayMs, keyIndex, keyAdd, keySub, keyToggle};
    facts.replaced = std::move(settingsLoad_.replaced);
    facts.workerStarted = !cyclingUnavailable;
    log.Start(StartupLogText(facts));
}

void ChromyxCars::StartWorker() {
    std::thread(&ChromyxCars::RunColourCycle, this).detach();
}
