#pragma once

// The key codes of the chords at their default settings, as a player presses them: the demo's
// script, the end-to-end tests and the benchmarks all press these. They are written out here,
// not taken from the plugin's defaults, so that a changed default shows up as a failing test.
namespace simhost {

constexpr int kIndex = 9;    // Tab
constexpr int kToggle = 82;  // R
constexpr int kAdd = 69;     // E
constexpr int kSub = 81;     // Q

}  // namespace simhost
