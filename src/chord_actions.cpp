// What a chord does once it acts: its message, and the log line when its change was not
// saved. Never on a frame where no chord acts, so built for size.
#include "src/chord_actions.hpp"

#include <cstddef>
#include <string>

#include "game/host_functions.hpp"
#include "src/chromyx_cars.hpp"
#include "src/decimal_text.hpp"
#include "src/delay_steps.hpp"
#include "src/joined_text.hpp"
#include "src/settings.hpp"
#include "src/startup_log.hpp"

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

}  // namespace

void ConfirmChord(PluginLog& log, const char* message, platform::SystemError error,
                  const SettingKey& key, const char* value) {
    if (error == platform::kNoError) {
        game::ShowHelpText(message);
        return;
    }
    std::string text = JoinedText({message, " "});
    if (!EndsInRed(text)) text += kRed;
    text += kNotSavedNotice;
    game::ShowHelpText(text.c_str());
    log.Add(NotSavedLogLine(key, value, error));
}

void ChromyxCars::SwitchCycling(bool on) {
    toggleLatch = true;
    enabled = on;
    const char* const message = !on                        ? "Chromyx Cars: ~r~DISABLED"
                                : startup.cyclingUnavailable ? kUnavailableText
                                                             : "Chromyx Cars: ~g~ENABLED";
    ConfirmChord(log, message, SaveEnabled(startup.settingsPath, on), kEnableKey,
                 EnabledText(on));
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
    const platform::SystemError error = SaveDelay(startup.settingsPath, delay);
    const std::string value = ToDecimalText(delay);
    const std::string message =
        JoinedText({"Color change delay: ~", delay <= kHighlightAbove ? "r~" : "g~", value});
    ConfirmChord(log, message.c_str(), error, kDelayKey, value.c_str());
}
