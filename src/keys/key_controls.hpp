#pragma once

// The keys, read every frame. In line where the frame handler is built, so that a frame with no
// chord acting makes no call of its own for them; what a chord does once it acts is out of line,
// in src/keys/chord_actions.cpp.
#include <cstdint>

#include "src/chromyx_cars.hpp"
#include "src/platform/platform.hpp"

template <class BuiltFor>
void ChromyxCars::ReadKeyChords() {
    // The table is looked up once a frame; the key state is still asked anew for every key
    // condition, as each condition reads the keys as they are at that moment.
    const auto keyState = platform::Platform().getKeyState;
    const auto KeyDown = [keyState](std::int32_t virtualKey) { return keyState(virtualKey) < 0; };
    // Held apart from the object, which the system calls might change as far as the compiler
    // knows: the key asked most is passed from a register instead of read anew for each call.
    const std::int32_t index = keyIndex;

    if (KeyDown(index) && KeyDown(keyToggle) && enabled && !toggleLatch) SwitchCycling(false);
    if (KeyDown(index) && KeyDown(keyToggle) && !enabled && !toggleLatch) SwitchCycling(true);
    if (!KeyDown(index) && !KeyDown(keyToggle) && toggleLatch) toggleLatch = false;

    if (KeyDown(index) && KeyDown(keyAdd) && !addLatch && enabled) StepDelay(true);
    if (!KeyDown(index) && !KeyDown(keyAdd) && addLatch) addLatch = false;

    if (KeyDown(index) && KeyDown(keySub) && !subLatch && enabled) StepDelay(false);
    if (!KeyDown(index) && !KeyDown(keySub) && subLatch) subLatch = false;
}

inline void ChromyxCars::HandleKeys() {
    ReadKeyChords<ChromyxCars>();
}
