// The names the log and the player's README give to key codes.
#include "src/keys/key_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>


namespace {

// Checks code-to-name lookup from both sides: fixed samples go through KeyNameText, while the list
// between KeyNamesBegin and KeyNamesEnd is walked to test every entry's code, name and place in
// the table text. A code without a name reads as "key " and its number, negative ones included, so
// no listed name may look like that.
TEST(KeyNames, CommonCodesHaveTheirNamesAndOthersTheirNumber) {
    const struct {
        std::int32_t code;
        const char* name;
    } cases[] = {
        {9, "Tab"},
        {16, "Shift"},
        {17, "Ctrl"},
        {18, "Alt"},
        {32, "Space"},
        {37, "Left arrow"},
        {38, "Up arrow"},
        {39, "Right arrow"},
        {40, "Down arrow"},
        {13, "Enter"},
        {27, "Esc"},
        {96, "Numpad 0"},
        {105, "Numpad 9"},
        {107, "Numpad +"},
        {109, "Numpad -"},
        {112, "F1"},
        {123, "F12"},
        {160, "Left Shift"},
        {165, "Right Alt"},
        {1, "Left mouse button"},
        {124, "key 124"},
        {3, "key 3"},
        {254, "key 254"},
        {0, "key 0"},
        {255, "key 255"},
        {-1, "key -1"},
        {-2147483647 - 1, "key -2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyNameText(c.code), c.name) << c.code;
}

// The codes of letters and digits are their upper-case characters.
TEST(KeyNames, LettersAndDigitsAreTheirCharacters) {
    // The character itself is passed as the code: 'A' is 65 and must give the one-letter text "A".
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(KeyNameText(c), std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(KeyNameText(c), std::string(1, c));
}

TEST(KeyNames, EveryNameIsAKeyAndUnique) {
    std::set<std::string> names;
    for (const KeyName* key = KeyNamesBegin(); key != KeyNamesEnd(); ++key) {
        EXPECT_TRUE(IsKeyCode(key->code)) << key->name;
        // The set's insert reports false for a name already in it, so two codes sharing a name
        // fail here.
        EXPECT_TRUE(names.insert(key->name).second) << key->name;
        EXPECT_EQ(std::string(key->name).rfind("key ", 0), std::string::npos)
            << "reads like an unnamed code: " << key->name;
    }
    // Valid codes run from 1 to 254; both ends and their outside neighbours are checked.
    EXPECT_FALSE(IsKeyCode(0));
    EXPECT_TRUE(IsKeyCode(1));
    EXPECT_TRUE(IsKeyCode(254));
    EXPECT_FALSE(IsKeyCode(255));
}

// The README's table: every named code once with its name, in lines a plain editor shows.
TEST(KeyNames, TheTableListsEveryNamedCode) {
    const std::string table = KeyCodeTableText();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back(), '\n');
    std::istringstream lines(table);
    std::size_t pairs = 0;
    for (std::string line; std::getline(lines, line);) {
        // getline has dropped the newline, so the limit counts only the line's own characters.
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
        EXPECT_NE(line.back(), ' ') << line;
    }
    for (const KeyName* key = KeyNamesBegin(); key != KeyNamesEnd(); ++key) {
        const std::string code = std::to_string(key->code);
        // The leading space stops code 9 from matching inside 39.
        const std::string entry = " " + code + " " + key->name;
        const std::size_t at = table.find(entry);
        // Fatal, because the position is used as an index below.
        ASSERT_NE(at, std::string::npos) << entry;
        // Not a longer name that starts the same ("Numpad 1" in "Numpad 10" would pass).
        const char after = table[at + entry.size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << entry;
        ++pairs;
    }
    // At least 58: letters, digits, F1 to F12 and numpad digits. An empty list would otherwise
    // pass the loop.
    EXPECT_GE(pairs, 26u + 10u + 12u + 10u);
}

}  // namespace
