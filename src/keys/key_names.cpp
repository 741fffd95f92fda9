/*
 * Holds the key names in one constant table sorted by code, which a compile-time check keeps
 * strictly ascending. KeyNameText relies on that order for its binary search and falls back to the
 * bare number for a code without a name. KeyCodeTableText walks the same table by index and prints
 * it in columns, so lookup and printed list cannot disagree.
 */
#include "src/keys/key_names.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "src/platform/decimal_text.hpp"

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-magic-numbers): this table is the key codes' home
constexpr KeyName kKeyNames[] = {
    {1, "Left mouse button"},
    {2, "Right mouse button"},
    {4, "Middle mouse button"},
    {8, "Backspace"},
    {9, "Tab"},
    {13, "Enter"},
    {16, "Shift"},
    {17, "Ctrl"},
    {18, "Alt"},
    {19, "Pause"},
    {20, "Caps Lock"},
    {27, "Esc"},
    {32, "Space"},
    {33, "Page Up"},
    {34, "Page Down"},
    {35, "End"},
    {36, "Home"},
    {37, "Left arrow"},
    {38, "Up arrow"},
    {39, "Right arrow"},
    {40, "Down arrow"},
    {45, "Insert"},
    {46, "Delete"},
    {48, "0"},
    {49, "1"},
    {50, "2"},
    {51, "3"},
    {52, "4"},
    {53, "5"},
    {54, "6"},
    {55, "7"},
    {56, "8"},
    {57, "9"},
    {65, "A"},
    {66, "B"},
    {67, "C"},
    {68, "D"},
    {69, "E"},
    {70, "F"},
    {71, "G"},
    {72, "H"},
    {73, "I"},
    {74, "J"},
    {75, "K"},
    {76, "L"},
    {77, "M"},
    {78, "N"},
    {79, "O"},
    {80, "P"},
    {81, "Q"},
    {82, "R"},
    {83, "S"},
    {84, "T"},
    {85, "U"},
    {86, "V"},
    {87, "W"},
    {88, "X"},
    {89, "Y"},
    {90, "Z"},
    {96, "Numpad 0"},
    {97, "Numpad 1"},
    {98, "Numpad 2"},
    {99, "Numpad 3"},
    {100, "Numpad 4"},
    {101, "Numpad 5"},
    {102, "Numpad 6"},
    {103, "Numpad 7"},
    {104, "Numpad 8"},
    {105, "Numpad 9"},
    {106, "Numpad *"},
    {107, "Numpad +"},
    {109, "Numpad -"},
    {110, "Numpad ."},
    {111, "Numpad /"},
    {112, "F1"},
    {113, "F2"},
    {114, "F3"},
    {115, "F4"},
    {116, "F5"},
    {117, "F6"},
    {118, "F7"},
    {119, "F8"},
    {120, "F9"},
    {121, "F10"},
    {122, "F11"},
    {123, "F12"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {160, "Left Shift"},
    {161, "Right Shift"},
    {162, "Left Ctrl"},
    {163, "Right Ctrl"},
    {164, "Left Alt"},
    {165, "Right Alt"},
};
// NOLINTEND(cppcoreguidelines-avoid-magic-numbers)

constexpr bool Ascending() {
    // Starting at 0 also rejects an entry whose code is zero or negative.
    std::int32_t previous = 0;  // below every key code
    for (const KeyName& key : kKeyNames) {
        if (key.code <= previous) return false;
        previous = key.code;
    }
    return true;
}
// An entry out of order or listed twice stops the build here; otherwise the binary search could
// miss names that are in the table.
static_assert(Ascending(), "the key names are looked up by halving the table");

// README layout: a code right-aligned, its name padded to the column.
constexpr std::size_t kColumns = 3;
constexpr std::size_t kCodeWidth = 3;
// Exactly the length of the longest name, "Middle mouse button".
constexpr std::size_t kNameWidth = 19;

// Text already at or over the width comes back whole, never cut, so a longer name would push the
// rest of its row to the right.
std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

const KeyName* KeyNamesBegin() {
    return std::begin(kKeyNames);
}

const KeyName* KeyNamesEnd() {
    return std::end(kKeyNames);
}

std::string KeyNameText(std::int32_t code) {
    // Finds the first entry whose code is not below the wanted one, which need not be a match: 47
    // lands on the entry for 48 and so yields "key 47".
    const KeyName* found = std::lower_bound(
        KeyNamesBegin(), KeyNamesEnd(), code,
        [](const KeyName& entry, std::int32_t wanted) { return entry.code < wanted; });
    // The end test has to come first: a code above 165 leaves nothing to dereference.
    if (found != KeyNamesEnd() && found->code == code) return found->name;
    return "key " + ToDecimalText(code);
}

std::string KeyCodeTableText() {
    // Column by column, so that the codes read downwards in order.
    const std::size_t count = std::size(kKeyNames);
    const std::size_t rows = (count + kColumns - 1) / kColumns;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line = " ";
        for (std::size_t column = 0; column < kColumns; ++column) {
            // With 32 rows, row 0 takes indexes 0, 32 and 64, which are the codes 1, 57 and 101.
            const std::size_t index = column * rows + row;
            if (index >= count) break;
            const KeyName& key =
                *std::next(std::begin(kKeyNames), static_cast<std::ptrdiff_t>(index));
            line += " " + Padded(ToDecimalText(key.code), kCodeWidth, true) + " " +
                    Padded(key.name, kNameWidth, false);
        }
        // Drops the padding after the row's last name. The first column is filled in every row, so
        // there is always a non-blank to stop at.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}
