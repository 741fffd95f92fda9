#pragma once

#include <atomic>
#include <cstdint>

#include "src/colours/colour_pass.hpp"
#include "src/colours/colour_worker.hpp"
#include "src/log/log_file.hpp"
#include "src/log/log_text.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings_values.hpp"

// Where a later copy of the plugin in the same game (another DLL of it loaded after this one)
// says that it did nothing and which file to remove: beside ChromyxCars.log.
constexpr wchar_t kLaterCopyLogPath[] = L".\\ChromyxCars.extra-copy.log";

// The plugin: cycles the paint colours of every vehicle and reads the player's key chords.
// One instance, theChromyxCars, made by the library's static initialisation.
class ChromyxCars {
  public:
    // Loads the settings, hooks the host's frame and starts the colour worker; in a process
    // where another copy of the plugin did so first, only writes the later copy's log.
    ChromyxCars() : ChromyxCars(ColourWorker::HostSeams()) {}
    // The same, with the worker's passes, clock and sleep those of `workerSeams`.
    explicit ChromyxCars(ColourWorker::Seams& workerSeams);
    // Only the fields' initial values: nothing loaded, hooked or started (tests, benchmarks).
    struct NotStarted {};
    explicit ChromyxCars(NotStarted, ColourWorker::Seams& workerSeams = ColourWorker::HostSeams())
        : worker(workerSeams) {}

    ChromyxCars(const ChromyxCars&) = delete;
    ChromyxCars& operator=(const ChromyxCars&) = delete;
    // The worker runs on until the process ends: nothing to take down.
    ~ChromyxCars() = default;

    void LoadSettings();
    // The worker thread's body: the start-up chores, then the colour cycle for ever.
    [[noreturn]] void RunWorkerThread();
    // Start-up work off the loader's thread: removes the save copies that ended games left,
    // then writes the start-up log.
    void DoStartupChores();
    // Host's main thread, once per frame: the key chords, and what a chord does once it acts
    // (src/keys/key_controls.cpp).
    void HandleKeys();
    // Finishes a step of the delay: shows it and saves it.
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

    // A value whose change the settings file did not take: the next change that saves
    // writes it too. Touched only when a chord acts.
    bool enableDue = false;
    bool delayDue = false;

    StartupReport startup;
    PluginLog log;
    ColourWorker worker;
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one plugin object
extern ChromyxCars theChromyxCars;
