#include "simhost/keyboard_script.hpp"

#include <windows.h>

namespace simhost {

KeyboardScript::KeyboardScript(const std::vector<KeyRange>& ranges) : ranges_(ranges) {
    // Key state belongs to a thread's input queue; make sure this thread has one.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

std::vector<int> KeyboardScript::KeysDown(std::int32_t frame) const {
    std::vector<int> keys;
    for (const auto& range : ranges_) {
        if (frame < range.firstFrame || frame > range.lastFrame) continue;
        keys.insert(keys.end(), range.keys.begin(), range.keys.end());
    }
    return keys;
}

void KeyboardScript::Apply(std::int32_t frame) const {
    if (ranges_.empty()) return;
    BYTE state[256] = {};
    for (int key : KeysDown(frame)) state[key & 0xFF] = 0x80;
    SetKeyboardState(state);
}

}  // namespace simhost
