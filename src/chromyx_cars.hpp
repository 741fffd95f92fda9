#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "src/colour_pass.hpp"
#include "src/main_thread_pass.hpp"
#include "src/platform.hpp"
#include "src/plugin_log.hpp"
#include "src/settings.hpp"
#include "src/settings_values.hpp"

// The plugin: cycles the paint colours of every vehicle and reads the player's key chords.
// One instance, theChromyxCars, made by the library's static initialisation.
class ChromyxCars {
  public:
    // Loads the settings, hooks the host's frame and starts the colour worker.
    ChromyxCars();
    // Only the fields' initial values: nothing loaded, hooked or started (tests, benchmarks).
    struct NotStarted {};
    explicit ChromyxCars(NotStarted) {}

    ChromyxCars(const ChromyxCars&) = delete;
    ChromyxCars& operator=(const ChromyxCars&) = delete;
    // The worker runs on until the process ends: nothing to take down.
    ~ChromyxCars() = default;

    void LoadSettings();
    // The worker's body; never returns.
    void RunColourCycle();
    // Host's main thread, once per frame: the key chords.
    void HandleKeys();
    void ApplyDelayChange();

    std::int32_t colourIndex = kFirstColour;
    std::atomic<std::int32_t> delayMs{kDefaultSettings.delayMs};
    bool addLatch = false;
    bool subLatch = false;
    bool toggleLatch = false;
    std::atomic<bool> enabled{kDefaultSettings.enabled};
    std::int32_t keyAdd = kDefaultSettings.keyAdd;
    std::int32_t keySub = kDefaultSettings.keySub;
    std::int32_t keyToggle = kDefaultSettings.keyToggle;
    std::int32_t keyIndex = kDefaultSettings.keyIndex;

    MainThreadPass mainThreadPass;
    // The worker could not start: nothing cycles the colours in this process. Set on the
    // loader's thread, read on the host's.
    std::atomic<bool> cyclingUnavailable{false};
    PluginLog log;

  private:
    void UseSettings(const SettingsValues& values);
    void RegisterHostTickHandlers();
    void StartWorker();
    // The log's lines for this start; the worker's start is still to come when true is passed.
    std::string ComposeStartupLog(bool workerStarted);
    // The worker's first step: the start-up log, once.
    void WriteStartupLog();
    using KeyState = decltype(platform::Api::getKeyState);
    // Shows a chord's message; `error` is its write-back's of `value` (none: it was saved).
    void ConfirmChord(const char* message, platform::SystemError error, const SettingKey& key,
                      const char* value);

    // Fixed during the load, from the current directory of that moment: the host may change
    // its current directory afterwards.
    std::string settingsPath_ = kSettingsPath;
    SettingsLoad settingsLoad_;   // what the load found, for the start-up log
    std::string startupLogText_;  // composed at start, written by the worker
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one plugin object
extern ChromyxCars theChromyxCars;
