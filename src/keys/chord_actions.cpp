// What a chord does once it acts: its message, its write-back, and the log line when its
// change was not saved. Never on a frame where no chord acts, so built for size.
#include "src/keys/chord_actions.hpp"

#include <cstddef>
#include <string>
#include <string_view>

#include "game/host_functions.hpp"
#include "src/chromyx_cars.hpp"
#include "src/platform/decimal_text.hpp"
#include "src/keys/delay_steps.hpp"
#include "src/settings/settings.hpp"

namespace {
constexpr std::int32_t kHighlightAbove = 250;  // longer delays show in green
// Follows a chord's message when its write-back failed: the change lasts only this session.
// In red, and the colour code only where red is not already in force.
constexpr char kNotSavedNotice[] = "(not saved)";
constexpr char kRed[] = "~r~";
// Switching on without a worker: the choice is saved for the next start, but nothing cycles.
// In the capitals of ENABLED and DISABLED, which it stands for.
constexpr char kUnavailableText[] = "Chromyx Cars: ~r~CYCLING UNAVAILABLE THIS SESSION";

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

// Shows a chord's message; `error` is its write-back's of `value` (none: it was saved). A
// change not saved says so after the message and in the log.
void ConfirmChord(PluginLog& log, const char* message, platform::SystemError error,
                  const SettingKey& key, const std::string& value) {
    if (error == platform::kNoError) {
        game::ShowHelpText(message);
        return;
    }
    std::string text = std::string(message) + " ";
    if (!EndsInRed(text)) text += kRed;
    text += kNotSavedNotice;
    game::ShowHelpText(text.c_str());
    log.Add(NotSavedLogLine(key, value, error));
}

bool IsEnableKey(const SettingKey& key) {
    return std::string_view(key.name) == kEnableKey.name;
}

}  // namespace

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
    line += "); it will be written with the next change that saves";
    return line;
}

std::string SavedLaterLogLine(const SettingKey& key, const std::string& value) {
    return std::string("Saved now: ") + key.name + "=" + value + ", which was not saved before";
}

platform::SystemError ChromyxCars::SaveChange(const SettingKey& changed) {
    const auto save = [this](const SettingKey& key) {
        return IsEnableKey(key) ? SaveEnabled(startup.settingsPath, enabled)
                                : SaveDelay(startup.settingsPath, delayMs);
    };
    const auto due = [this](const SettingKey& key) -> bool& {
        return IsEnableKey(key) ? enableDue : delayDue;
    };
    const platform::SystemError error = save(changed);
    due(changed) = error != platform::kNoError;
    if (error != platform::kNoError) return error;
    for (const SettingKey* key : {&kEnableKey, &kDelayKey}) {
        if (!due(*key) || save(*key) != platform::kNoError) continue;  // still due
        due(*key) = false;
        log.Add(SavedLaterLogLine(
            *key, IsEnableKey(*key) ? std::string(EnabledText(enabled)) : ToDecimalText(delayMs)));
    }
    return error;
}

void ChromyxCars::SwitchCycling(bool on) {
    toggleLatch = true;
    enabled = on;
    const char* const message = !on                          ? "Chromyx Cars: ~r~DISABLED"
                                : startup.cyclingUnavailable ? kUnavailableText
                                                             : "Chromyx Cars: ~g~ENABLED";
    ConfirmChord(log, message, SaveChange(kEnableKey), kEnableKey, EnabledText(on));
}

void ChromyxCars::StepDelay(bool longer) {
    if (longer) {
        addLatch = true;
        delayMs = AddDelayStep(delayMs);
    } else {
        subLatch = true;
        delayMs = SubDelayStep(delayMs);
    }
    ApplyDelayChange();
}

void ChromyxCars::ApplyDelayChange() {
    const std::int32_t delay = delayMs;
    const platform::SystemError error = SaveChange(kDelayKey);
    const std::string value = ToDecimalText(delay);
    const std::string message =
        std::string("Color change delay: ~") + (delay <= kHighlightAbove ? "r~" : "g~") + value;
    ConfirmChord(log, message.c_str(), error, kDelayKey, value);
}
