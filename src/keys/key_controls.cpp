// The key chords: read from the keys on every frame, and what a chord does once it acts: its
// help text, its write-back, and the log's line when the settings file did not take it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/host_functions.hpp"
#include "src/chromyx_cars.hpp"
#include "src/keys/delay_steps.hpp"
#include "src/platform/decimal_text.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings.hpp"

namespace {

constexpr std::int32_t kHighlightAbove = 250;  // longer delays show in green
constexpr char kRed[] = "~r~";
// Switching on without a worker: the choice is saved for the next start, but nothing cycles.
// In the capitals of ENABLED and DISABLED, which it stands for.
constexpr char kUnavailableText[] = "Chromyx Cars: ~r~CYCLING UNAVAILABLE THIS SESSION";

bool KeyDown(std::int32_t virtualKey) {
    return platform::Platform().getKeyState(virtualKey) < 0;
}

// The two values a chord changes, each with its write-back and whether it is still due; only
// kEnableKey and kDelayKey come here (one object each in the whole program).
bool IsEnable(const SettingKey& key) {
    return &key == &kEnableKey;
}
std::string ValueText(const ChromyxCars& cars, const SettingKey& key) {
    return IsEnable(key) ? EnabledText(cars.enabled) : ToDecimalText(cars.delayMs);
}
platform::SystemError Save(const ChromyxCars& cars, const SettingKey& key) {
    return IsEnable(key) ? SaveEnabled(cars.startup.settingsPath, cars.enabled)
                         : SaveDelay(cars.startup.settingsPath, cars.delayMs);
}
bool& Due(ChromyxCars& cars, const SettingKey& key) {
    return IsEnable(key) ? cars.enableDue : cars.delayDue;
}

// True when the last colour code of `message` is red.
bool EndsInRed(const std::string& message) {
    constexpr std::size_t kCodeLength = 3;  // "~x~"
    for (std::size_t end = message.size(); end >= kCodeLength; --end) {
        const std::size_t start = end - kCodeLength;
        if (message[start] == '~' && message[end - 1] == '~') {
            return message.compare(start, kCodeLength, kRed) == 0;
        }
    }
    return false;
}

// Why the settings file did not take a value, what the player can do, and that the value is
// written with the next change that saves.
std::string NotSavedLogLine(const SettingKey& key, const std::string& value,
                            platform::SystemError error) {
    std::string line = std::string("Not saved: ") + key.name + "=" + value + " (";
    switch (platform::CauseOf(error)) {
        case platform::ErrorCause::kInUse:
            line += "another program has the settings file open; close it";
            break;
        case platform::ErrorCause::kDenied:
            line +=
                "Windows refused access to the settings file; untick Read-only in its "
                "Properties or put the game in a folder you may change";
            break;
        case platform::ErrorCause::kReadOnly:
            line += "the settings file is read-only; clear the Read-only box in its Properties";
            break;
        case platform::ErrorCause::kBusy:
            line += "another game was saving the settings file for over a second";
            break;
        case platform::ErrorCause::kDiskFull:
            line += "the disk is full; free some space on it";
            break;
        case platform::ErrorCause::kFolder:
            line += "a folder has the settings file's name; rename or remove that folder";
            break;
        case platform::ErrorCause::kNameTooLong:
            // No later save can succeed this session: the name stays too long.
            return line +
                   "the settings file's full name is too long for Windows; move the game to a "
                   "folder with a shorter path); no change is saved this session";
        case platform::ErrorCause::kMissing:
        case platform::ErrorCause::kOther:
            line += "the settings file could not be written, system error " + ToDecimalText(error);
            break;
    }
    return line + "); it will be written with the next change that saves";
}

// Writes the chord's change of `changed` and, once that is saved, every value an earlier chord
// could not save (a value not saved stays due); then shows the chord's message, which ends in
// "(not saved)" when its own change was not saved, as the log then says.
void SaveAndConfirm(ChromyxCars& cars, const SettingKey& changed, const std::string& message) {
    const platform::SystemError error = Save(cars, changed);
    Due(cars, changed) = error != platform::kNoError;
    if (error == platform::kNoError) {
        for (const SettingKey* key : {&kEnableKey, &kDelayKey}) {
            if (!Due(cars, *key) || Save(cars, *key) != platform::kNoError) continue;
            Due(cars, *key) = false;
            cars.log.Add(std::string("Saved now: ") + key->name + "=" + ValueText(cars, *key) +
                         ", which was not saved before");
        }
        game::ShowHelpText(message.c_str());
        return;
    }
    // In red, and the colour code only where red is not already in force.
    const std::string notSaved = message + (EndsInRed(message) ? " " : " ~r~") + "(not saved)";
    game::ShowHelpText(notSaved.c_str());
    cars.log.Add(NotSavedLogLine(changed, ValueText(cars, changed), error));
}

void SwitchCycling(ChromyxCars& cars, bool on) {
    cars.toggleLatch = true;
    cars.enabled = on;
    SaveAndConfirm(cars, kEnableKey,
                   !on                               ? "Chromyx Cars: ~r~DISABLED"
                   : cars.startup.cyclingUnavailable ? kUnavailableText
                                                     : "Chromyx Cars: ~g~ENABLED");
}

}  // namespace

void ChromyxCars::HandleKeys() {
    // In the rules' order; every key condition asks for the key's state anew.
    if (KeyDown(keyIndex) && KeyDown(keyToggle) && enabled && !toggleLatch) {
        SwitchCycling(*this, false);
    }
    if (KeyDown(keyIndex) && KeyDown(keyToggle) && !enabled && !toggleLatch) {
        SwitchCycling(*this, true);
    }
    if (!KeyDown(keyIndex) && !KeyDown(keyToggle) && toggleLatch) toggleLatch = false;

    if (KeyDown(keyIndex) && KeyDown(keyAdd) && !addLatch && enabled) {
        addLatch = true;
        delayMs = AddDelayStep(delayMs);
        ApplyDelayChange();
    }
    if (!KeyDown(keyIndex) && !KeyDown(keyAdd) && addLatch) addLatch = false;

    if (KeyDown(keyIndex) && KeyDown(keySub) && !subLatch && enabled) {
        subLatch = true;
        delayMs = SubDelayStep(delayMs);  // at 0 or below it stays, and is still saved
        ApplyDelayChange();
    }
    if (!KeyDown(keyIndex) && !KeyDown(keySub) && subLatch) subLatch = false;
}

void ChromyxCars::ApplyDelayChange() {
    const std::int32_t delay = delayMs;
    SaveAndConfirm(*this, kDelayKey,
                   std::string("Color change delay: ~") + (delay <= kHighlightAbove ? "r~" : "g~") +
                       ToDecimalText(delay));
}
