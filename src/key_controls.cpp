// The keys, read every frame; what a chord does once it acts is in src/chord_actions.cpp.
#include "src/chord_actions.hpp"
#include "src/chromyx_cars.hpp"
#include "src/delay_steps.hpp"
#include "src/platform.hpp"
#include "src/settings.hpp"

namespace {
// Switching on without a worker: the choice is saved for the next start, but nothing cycles.
// In the capitals of ENABLED and DISABLED, which it stands for.
constexpr char kUnavailableText[] = "Chromyx Cars: ~r~CYCLING UNAVAILABLE THIS SESSION";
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
