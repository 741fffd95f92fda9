#pragma once

// The settings file the plugin writes when none exists, byte for byte, kept apart from the
// plugin's own copy so that a change there shows up here.
inline constexpr char kExpectedDefaultSettingsFile[] =
    "; Chromyx Cars plugin\r\n"
    "; Created by Vantorel\r\n"
    "; Explanation:\r\n"
    "; The values enable and delay can be set from in game, the values inside index "
    "'keycodes'\r\n"
    "; have to be set when the game isnt running.\r\n"
    "; The Numbers represent the keycode of the key that neds to get pressed. (Stock: INDEX=9, "
    "ADD=69, SUB=81, TOGGLE=82)\r\n"
    "; The Index key needs to get pressed with a second function key which is add, sub or "
    "toggle.\r\n"
    "[CHROMYX]\r\n"
    "ENABLE=false\r\n"
    "DELAY=250\r\n"
    "[KEYCODES]\r\n"
    "INDEX=9\r\n"
    "ADD=69\r\n"
    "SUB=81\r\n"
    "TOGGLE=82\r\n";
