#include <string>

#include "game/host_functions.hpp"
#include "src/chromyx_cars.hpp"
#include "src/decimal_text.hpp"
#include "src/delay_steps.hpp"
#include "src/platform.hpp"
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

// Shows a chord's message; `error` is its write-back's of `value` (none: it was saved).
void ConfirmChord(PluginLog& log, const char* message, platform::SystemError error,
                  const SettingKey& key, const char* value) {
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

}  // namespace

void ChromyxCars::HandleKeys() {
    // The table is looked up once a frame; the key state is still asked anew for every key
    // condition, as each condition reads the keys as they are at that moment.
    const auto keyState = platform::Platform().getKeyState;
    const auto KeyDown = [keyState](std::int32_t virtualKey) { return keyState(virtualKey) < 0; };

    if (KeyDown(keyIndex) && KeyDown(keyToggle) && enabled && !toggleLatch) {
        toggleLatch = true;
        enabled = false;
        ConfirmChord(log, "Chromyx Cars: ~r~DISABLED", SaveEnabled(startup.settingsPath, false),
                     kEnableKey, EnabledText(false));
    }
    if (KeyDown(keyIndex) && KeyDown(keyToggle) && !enabled && !toggleLatch) {
        toggleLatch = true;
        enabled = true;
        ConfirmChord(log,
                     startup.cyclingUnavailable ? kUnavailableText : "Chromyx Cars: ~g~ENABLED",
                     SaveEnabled(startup.settingsPath, true), kEnableKey, EnabledText(true));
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
        delayMs = SubDelayStep(delayMs);
        ApplyDelayChange();
    }
    if (!KeyDown(keyIndex) && !KeyDown(keySub) && subLatch) subLatch = false;
}

void ChromyxCars::ApplyDelayChange() {
    const std::int32_t delay = delayMs;
    const platform::SystemError error = SaveDelay(startup.settingsPath, delay);
    const std::string value = ToDecimalText(delay);
    const std::string message =
        std::string("Color change delay: ~") + (delay <= kHighlightAbove ? "r~" : "g~") + value;
    ConfirmChord(log, message.c_str(), error, kDelayKey, value.c_str());
}
