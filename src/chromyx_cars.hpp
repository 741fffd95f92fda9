#pragma once

#include <atomic>
#include <cstdint>

#include "src/colours/colour_pass.hpp"
#include "src/colours/colour_worker.hpp"
#include "src/platform/platform.hpp"
#include "src/log/log_file.hpp"
#include "src/log/log_text.hpp"
#include "src/settings/settings_values.hpp"

// The plugin: cycles the paint colours of every vehicle and reads the player's key chords.
// One instance, theChromyxCars, made by the library's static initialisation.
class ChromyxCars {
  public:
    // Loads the settings, hooks the host's frame and starts the colour worker.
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
    // Host's main thread, once per frame: the key chords. In line (src/keys/key_controls.hpp): the
    // frame's code is built where the frame handler is.
    inline void HandleKeys();
    // HandleKeys' code. A template so that the frame handler's file can instantiate it for a
    // type of that file alone: that copy is then a function of the file, called once, which the
    // compiler builds in line in the handler, as it does not for an inline function this size.
    template <class BuiltFor>
    void ReadKeyChords();
    // A chord acting, out of line: the toggle (latched) switching cycling on or off, and ADD or
    // SUB (latched) changing the delay by one step; each shows and saves its change.
    void SwitchCycling(bool on);
    void StepDelay(bool longer);
    void ApplyDelayChange();
    // Writes the chord's change of ENABLE or DELAY and, once that is saved, every value an
    // earlier chord could not save; a value not saved stays due.
    [[nodiscard]] platform::SystemError SaveChange(const SettingKey& changed);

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
