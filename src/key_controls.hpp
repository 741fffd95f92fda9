#pragma once

// The keys, read every frame. In line where the frame handler is built, so that a frame with no
// chord acting makes no call of its own for them; what a chord does once it acts is out of line,
// in src/chord_actions.cpp.
#include <cstdint>

#include "src/chromyx_cars.hpp"
#include "src/platform.hpp"

inline void ChromyxCars::HandleKeys() {
    // The table is looked up once a frame; the key state is still asked anew for every key
    // condition, as each condition reads the keys as they are at that moment.
    const auto keyState = platform::Platform().getKeyState;
    const auto KeyDown = [keyState](std::int32_t virtualKey) { return keyState(virtualKey) < 0; };

    if (KeyDown(keyIndex) && KeyDown(keyToggle) && enabled && !toggleLatch) SwitchCycling(false);
    if (KeyDown(keyIndex) && KeyDown(keyToggle) && !enabled && !toggleLatch) SwitchCycling(true);
    if (!KeyDown(keyIndex) && !KeyDown(keyToggle) && toggleLatch) toggleLatch = false;

    if (KeyDown(keyIndex) && KeyDown(keyAdd) && !addLatch && enabled) StepDelay(true);
    if (!KeyDown(keyIndex) && !KeyDown(keyAdd) && addLatch) addLatch = false;

    if (KeyDown(keyIndex) && KeyDown(keySub) && !subLatch && enabled) StepDelay(false);
    if (!KeyDown(keyIndex) && !KeyDown(keySub) && subLatch) subLatch = false;
}
