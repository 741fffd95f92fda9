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
constexpr char kNotSavedNotice[] = " ~r~(not saved)";
// Switching on without a worker: the choice is saved for the next start, but nothing cycles.
constexpr char kUnavailableText[] = "Chromyx Cars: ~r~cycling unavailable this session";
}  // namespace

void ChromyxCars::HandleKeys() {
    // The table is looked up once a frame; the key state is still asked anew for every key
    // condition, as each condition reads the keys as they are at that moment.
    const KeyState keyState = platform::Platform().getKeyState;
    const auto KeyDown = [keyState](std::int32_t virtualKey) { return keyState(virtualKey) < 0; };

    if (KeyDown(keyIndex) && KeyDown(keyToggle) && enabled && !toggleLatch) {
        toggleLatch = true;
        enabled = false;
        ConfirmChord("Chromyx Cars: ~r~DISABLED", SaveEnabled(false), kEnableKey,
                     EnabledText(false));
    }
    if (KeyDown(keyIndex) && KeyDown(keyToggle) && !enabled && !toggleLatch) {
        toggleLatch = true;
        enabled = true;
        ConfirmChord(cyclingUnavailable ? kUnavailableText : "Chromyx Cars: ~g~ENABLED",
                     SaveEnabled(true), kEnableKey, EnabledText(true));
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
    const bool saved = SaveDelay(delay);
    const std::string value = ToDecimalText(delay);
    const std::string message =
        std::string("Color change delay: ~") + (delay <= kHighlightAbove ? "r~" : "g~") + value;
    ConfirmChord(message.c_str(), saved, kDelayKey, value.c_str());
}

void ChromyxCars::ConfirmChord(const char* message, bool saved, const SettingKey& key,
                               const char* value) {
    if (saved) {
        game::ShowHelpText(message);
        return;
    }
    game::ShowHelpText((std::string(message) + kNotSavedNotice).c_str());
    log.Add(NotSavedLogLine(key, value));
}
