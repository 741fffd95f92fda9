/*
 * Builds the strings of the terminal view: help texts with their colour codes turned into ANSI
 * sequences, paint cells and key names. The functions keep no state and print nothing.
 */
#include "simhost/demo_text.hpp"

#include <cstdio>

namespace simhost {
namespace {

constexpr std::uint8_t kFirstCycled = 127;
constexpr std::uint8_t kLastCycled = 228;
// Degrees of hue per colour step: a full circle every 24 steps, so each step shows.
constexpr int kHueStep = 15;
constexpr int kGrey = 244;

// The nearest colour of the terminal's 6x6x6 cube for a fully saturated hue.
int CubeColourForHue(int hue) {
    // Each sector of 60 degrees keeps one channel at 5 and one at 0 while the third rises or
    // falls. Hue 90 is sector 1 with rising 30 * 5 / 60 = 2, so red 3, green 5, blue 0 and colour
    // 16 + 108 + 30 = 154.
    const int sector = hue / 60;
    const int rising = (hue % 60) * 5 / 60;  // 0..4 of the cube's 0..5 levels
    const int falling = 5 - rising;
    int red = 0, green = 0, blue = 0;
    switch (sector) {
        case 0:
            red = 5, green = rising;
            break;
        case 1:
            red = falling, green = 5;
            break;
        case 2:
            green = 5, blue = rising;
            break;
        case 3:
            green = falling, blue = 5;
            break;
        case 4:
            red = rising, blue = 5;
            break;
        default:
            red = 5, blue = falling;
            break;
    }
    return 16 + 36 * red + 6 * green + blue;
}

// Virtual-key codes of letters and digits equal their upper-case ASCII characters, so 82 gives
// "R"; a code without a name here, such as 112, gives "VK112".
std::string KeyName(int key) {
    if (key == 9) return "Tab";
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    return "VK" + std::to_string(key);
}

}  // namespace

std::string RenderedHelpText(const char* text, bool colour) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        // The tests stop at the terminator, so a code cut off at the end of the text is copied as
        // plain characters.
        if (p[0] == '~' && p[1] != '\0' && p[2] == '~') {
            if (colour && p[1] == 'r') out += "\x1b[1;31m";
            if (colour && p[1] == 'g') out += "\x1b[1;32m";
            // With the loop's own step this skips all three characters. A code with another letter
            // is dropped too, without a colour change.
            p += 2;
            continue;
        }
        out += *p;
    }
    return colour ? out + "\x1b[0m" : out;
}

std::string PaintCell(std::uint8_t colour, bool withColour) {
    char cell[40];
    if (!withColour) {
        std::snprintf(cell, sizeof cell, "car %3u", static_cast<unsigned>(colour));
        return cell;
    }
    // Colour 130 lies three steps in, at 45 degrees; colour 151, after 24 steps, is back at 0.
    const bool cycled = colour >= kFirstCycled && colour <= kLastCycled;
    const int terminalColour =
        cycled ? CubeColourForHue(((colour - kFirstCycled) * kHueStep) % 360) : kGrey;
    std::snprintf(cell, sizeof cell, "\x1b[48;5;%dm   \x1b[0m %3u", terminalColour,
                  static_cast<unsigned>(colour));
    return cell;
}

std::string KeyNames(const std::vector<int>& keys) {
    std::string names;
    for (int key : keys) names += (names.empty() ? "" : "+") + KeyName(key);
    return names;
}

}  // namespace simhost
