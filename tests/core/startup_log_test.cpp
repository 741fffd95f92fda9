// The log's lines for each start-up outcome, and the log file's own rules: rewritten at each
// start, added to only after a failure, kept below its size limit, and given up on quietly
// when it cannot be written (made to fail through the platform table).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "release/version.hpp"
#include "src/log/log_file.hpp"
#include "src/log/log_text.hpp"
#include "src/platform/platform.hpp"
#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// Compose puts this line first in its output. It is built from kChromyxVersion, so a new release
// number needs no change in the expected texts here.
const std::string kNameLine = std::string("Chromyx Cars ") + kChromyxVersion + "\n";

// A start in a served build, hooked, with its worker running.
struct ServedReport : StartupReport {
    // The baseline the text tests start from. Its eight lines stand at fixed places: 0 name, 1
    // verdict, 2 game version, 3 hook, 4 settings file, 5 settings in use, 6 whether cycling can
    // run, 7 the log's path. The setting values are not assigned here, so the tests also rely on
    // the defaults of SettingsValues: off, 250 ms, keys 9, 69, 81 and 82.
    ServedReport() {
        hostBuild = 1001;
        buildServed = true;
        callSite = injector::attach_outcome::attached;
        settingsPath = L"C:\\Games\\Host\\ChromyxCars.ini";
        logPath = L"C:\\Games\\Host\\ChromyxCars.log";
    }
    // Gives a reference into settingsLoad, so that a test row can change one value and Compose
    // then sees it.
    SettingsValues& values() { return settingsLoad.values; }
};

// Cuts the text at each "\n" and leaves the line end out. "a\nb\n" gives {"a", "b"} and leaves
// start at 4, the size of the text. In "a\nb" the tail "b" is not in the result, and start stays
// at 2 while the size is 3, so the check after the loop fails the test instead of letting the lost
// tail pass unseen.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

// Compares the whole text at once, which pins the order of the lines. The tests below pick lines
// by index and depend on that order: a line added or moved in Compose fails here first and means
// new indexes there.
TEST(StartupLogText, AServedStart) {
    EXPECT_EQ(ServedReport().Compose(),
              kNameLine +
                  "Ready: colour cycling is off; press Tab+R to switch it on.\n"
                  "Game version 1001: supported\n"
                  "Hooked into the game: yes (for a bug report: 0x53E981)\n"
                  "Settings file C:\\Games\\Host\\ChromyxCars.ini: found\n"
                  "Settings in use: ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) "
                  "TOGGLE=82 (R)\n"
                  "Colour cycling can run: yes\n"
                  "This log: C:\\Games\\Host\\ChromyxCars.log\n");
}

// A folder's name as the system gives it, in UTF-8; one that no text can hold (a lone half of a
// UTF-16 pair) is shown as near as can be, and said so.
TEST(StartupLogText, FolderNamesAreShownAsTheSystemGivesThem) {
    // The expected folders are spelled as UTF-8 bytes: U+0418 becomes D0 98 and U+0141 becomes C5
    // 81. One literal is split before its "d" because a hex escape takes every hex digit that
    // follows, so "\xB3d" would be read as one number too big for a char. The lone half 0xD800 has
    // no UTF-8 form and comes out as U+FFFD, the bytes EF BF BD.
    const struct {
        const char* name;
        std::wstring folder;
        std::string shown;
    } cases[] = {
        {"Cyrillic", L"C:\\\u0418\u0433\u0440\u044b", "C:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B"},
        {"best fit would change it", L"C:\\\u0141\u00f3d\u017a gry",
         "C:\\\xC5\x81\xC3\xB3"
         "d\xC5\xBA gry"},
        {"a lone surrogate", std::wstring(L"C:\\a") + wchar_t(0xD800),
         "C:\\a\xEF\xBF\xBD (not shown exactly: its name holds characters no text can show)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedReport facts;
        facts.settingsPath = c.folder + L"\\ChromyxCars.ini";
        facts.logPath = c.folder + L"\\ChromyxCars.log";
        const std::vector<std::string> lines = Lines(facts.Compose());
        // Stops the test before index 4 and back() are used on a text that is too short.
        ASSERT_GE(lines.size(), 7u);
        // In the log the remark stands after the full path, not after the folder, so the row's
        // text is cut at " (not shown" and put together again around the file name. Without a
        // remark find gives npos, substr(0, npos) keeps the whole folder, and note must be set to
        // "" because substr(npos) would throw.
        const std::size_t exact = c.shown.find(" (not shown");
        const std::string folder = c.shown.substr(0, exact);
        const std::string note = exact == std::string::npos ? "" : c.shown.substr(exact);
        EXPECT_EQ(lines[4], "Settings file " + folder + "\\ChromyxCars.ini" + note + ": found");
        EXPECT_EQ(lines.back(), "This log: " + folder + "\\ChromyxCars.log" + note);
    }
}

// The pieces that begin with a space are joined on behind a finished sentence of a verdict. kIdle
// has none, as it follows "Colour cycling can run: " directly.
const char kUntouched[] = " The game was left untouched.";
const char kIdle[] = "no, as the plugin is not active; no colours change this session";
const char kRestart[] =
    " Restart the game; if this line stays, another program may have changed the game's "
    "executable.";
const char kReadyOff[] = "Ready: colour cycling is off; press Tab+R to switch it on.";
// The verdict when the default keys work but some note follows. The tests expect it in place of
// kReadyOff as soon as one value was replaced or only partly read.
const char kReadyOffWithNotes[] =
    "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.";
const char kNotSavedThisSession[] =
    " Changes are not saved for now: see the \"Settings file\" line.";
// Stands once behind the last note, however many notes there are, so a start with notes has one
// line more than its notes account for.
const char kCorrectSettings[] =
    "To change a setting named above, edit ChromyxCars.ini while the game is closed; README.txt "
    "lists the key codes.";
// Takes the place of "Settings in use" at index 5 when the plugin is not active. The values are
// the same; only the wording says that they are not in force.
const char kWouldBe[] =
    "Settings that would be used: ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) "
    "TOGGLE=82 (R)";
const char kStaysInstalled[] =
    " The plugin can stay installed (here it only writes ChromyxCars.ini and this log), or be "
    "removed.";

// Each outcome has its verdict, ending in what the player can do, and changes its detail
// lines at their place; no detail line tells otherwise than the verdict, and where the plugin
// is not active no value is said to be in force.
TEST(StartupLogText, EachOutcomeHasItsVerdictAndItsLines) {
    // Each row names only what differs from the served start: a change to the facts, the verdict,
    // and the detail lines by index. The lambdas capture nothing, as they must to convert to the
    // plain function pointer in the row.
    const struct {
        const char* name;
        void (*change)(ServedReport&);
        std::string verdict;
        std::vector<std::pair<std::size_t, std::string>> lines;  // index, text
    } cases[] = {
        {"on at start",
         [](ServedReport& f) { f.values().enabled = true; },
         "Ready: colour cycling is on; Tab+R switches it off.",
         {{5,
           "Settings in use: ENABLE=true DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) TOGGLE=82 "
           "(R)"}}},
        {"other keys",
         [](ServedReport& f) { f.values().keyIndex = 17, f.values().keyToggle = 112; },
         "Ready: colour cycling is off; press Ctrl+F1 to switch it on.",
         {{5,
           "Settings in use: ENABLE=false DELAY=250 INDEX=17 (Ctrl) ADD=69 (E) SUB=81 (Q) "
           "TOGGLE=112 (F1)"}}},
        {"recognised, not served",
         [](ServedReport& f) {
             // The baseline is served and attached, so the build, the served flag and the hook's
             // outcome have to change together. Leaving callSite at attached would describe a hook
             // in a game version the plugin does not serve.
             f.hostBuild = 3200, f.buildServed = false,
             f.callSite = injector::attach_outcome::not_tried;
         },
         std::string("Not active in this game version: found version 3200. This release of the "
                     "plugin knows game versions 1001 and 1002 only.") +
             kUntouched + kStaysInstalled,
         {{2, "Game version 3200: not supported"},
          {3, "Hooked into the game: no, not in this game version"},
          {5, kWouldBe},
          {6, std::string("Colour cycling can run: ") + kIdle}}},
        {"no build",
         [](ServedReport& f) {
             // A build of 0 stands for no version recognised. It selects a verdict and a version
             // line without a number, where 3200 in the row above is named in both.
             f.hostBuild = 0, f.buildServed = false,
             f.callSite = injector::attach_outcome::not_tried;
         },
         std::string("Not active in this game version: no known version found. This release "
                     "of the plugin knows game versions 1001 and 1002 only; the usual cause is a "
                     "changed or repacked game executable.") +
             kUntouched +
             " With the game's original executable of version 1001 or 1002 the plugin works." +
             kStaysInstalled,
         {{2, "Game version: none recognised"},
          {3, "Hooked into the game: no, not in this game version"},
          {5, kWouldBe},
          {6, std::string("Colour cycling can run: ") + kIdle}}},
        {"protection",
         [](ServedReport& f) { f.callSite = injector::attach_outcome::protection_refused; },
         std::string("Not active: the system refused to let the plugin change the game's code, "
                     "most likely because of a security or anti-cheat tool.") +
             kUntouched +
             " Allow the game in that tool and restart the game (closing an anti-cheat tool "
             "instead may stop online play).",
         {{3,
           "Hooked into the game: no, Windows did not let the plugin change the game's code (for "
           "a bug report: 0x53E981, protection refused)"},
          {5, kWouldBe},
          {6, std::string("Colour cycling can run: ") + kIdle}}},
        {"not a CALL",
         [](ServedReport& f) { f.callSite = injector::attach_outcome::not_a_relative_call; },
         std::string("Not active: another program changed the game's code first, where the plugin "
                     "hooks in.") +
             kUntouched +
             " To find it, take the other plugins out of the plugin loader's folder one at a "
             "time, restarting the game each time.",
         {{3,
           "Hooked into the game: no, another program changed the code there first "
           "(for a bug report: 0x53E981, not a five-byte CALL)"},
          {5, kWouldBe},
          {6, std::string("Colour cycling can run: ") + kIdle}}},
        {"unreadable",
         [](ServedReport& f) { f.callSite = injector::attach_outcome::unreadable_site; },
         std::string("Not active: the game's code where the plugin hooks in could not be read.") +
             kUntouched + kRestart,
         {{3,
           "Hooked into the game: no, the game's code there could not be read (for a bug report: "
           "0x53E981, unreadable site)"},
          {5, kWouldBe},
          {6, std::string("Colour cycling can run: ") + kIdle}}},
        {"empty hook",
         [](ServedReport& f) { f.callSite = injector::attach_outcome::empty_functor; },
         std::string("Not active: the plugin could not hook into the game.") + kUntouched +
             kRestart,
         {{3, "Hooked into the game: no (for a bug report: 0x53E981, empty functor)"},
          {5, kWouldBe},
          {6, std::string("Colour cycling can run: ") + kIdle}}},
        {"no worker",
         [](ServedReport& f) { f.cyclingUnavailable = true; },
         "Cycling unavailable this session: the plugin could not start the part that changes the "
         "colours, so no colours change. Tab+R still switches cycling on or off, and Tab+E and "
         "Tab+Q (while it "
         "is on) still change the delay; each change is saved for the next start. Restart the "
         "game; if this line stays, close other programs first.",
         {{6,
           "Colour cycling can run: no, Windows could not start it, so no colours change this "
           "session (for a bug report: thread creation failed)"}}},
        {"written fresh",
         [](ServedReport& f) { f.settingsLoad.file = SettingsFileState::kWrittenFresh; },
         "Ready: colour cycling is off; press Tab+R to switch it on.",
         {{4,
           "Settings file C:\\Games\\Host\\ChromyxCars.ini: not found, written fresh with the "
           "defaults"}}},
        {"not written",
         [](ServedReport& f) { f.settingsLoad.file = SettingsFileState::kNotWritten; },
         std::string(kReadyOff) + kNotSavedThisSession,
         {{4,
           "Settings file C:\\Games\\Host\\ChromyxCars.ini: not found and could not be "
           "written: the defaults are used (README.txt, \"Failed to create INI file\", says what "
           "to do)"}}},
        {"a folder",
         [](ServedReport& f) { f.settingsLoad.file = SettingsFileState::kFolder; },
         std::string(kReadyOff) + kNotSavedThisSession,
         {{4,
           "Settings file C:\\Games\\Host\\ChromyxCars.ini: is a folder, not a file: the "
           "defaults are used, and no change can be saved until that folder is renamed or "
           "removed"}}},
    };
    // The plain served report, split once and copied for each row as the starting point of what is
    // expected.
    const std::vector<std::string> served = Lines(ServedReport().Compose());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedReport facts;
        c.change(facts);
        // Because the expected lines begin as a copy of the served ones, a detail line that
        // changes without being listed in its row fails the comparison, and so does a line added
        // or dropped. The verdict is replaced in every row, even where it stays the same.
        std::vector<std::string> expected = served;
        expected[1] = c.verdict;
        for (const auto& [index, text] : c.lines) expected[index] = text;
        EXPECT_EQ(Lines(facts.Compose()), expected);
    }
}

TEST(StartupLogText, ReplacedValuesFollowTheSettingsInUseWithTheTextFound) {
    ServedReport facts;
    // Rows without a third member keep the default reason, and their notes say that the text is no
    // true or false, or no whole number. The text for ADD is four bytes: a quote, a backslash,
    // 0xB2 and a tab. Each is shown as an escape (\x22, \x5C, \xB2, \x09), so neither a quote nor
    // a control byte from the file can break the quoted text or the line.
    facts.settingsLoad.replaced = {{"ENABLE", "True"},
                                   {"DELAY", "soon"},
                                   {"SUB", ""},
                                   {"ADD", "\"\\\xB2\t"},
                                   {"INDEX", "99999999999", ReplacedValue::Why::kTooLarge},
                                   {"TOGGLE", "-2147483649", ReplacedValue::Why::kTooSmall}};
    const std::vector<std::string> lines = Lines(facts.Compose());
    // Eight lines of the plain start, six notes and the line on how to correct them make 15. The
    // notes stand at 6 to 11 in the order of the replaced list, which here has SUB before ADD and
    // INDEX, unlike the settings line.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], kReadyOffWithNotes);
    EXPECT_EQ(lines[6],
              "Note: ENABLE \"True\" is neither true nor false: its default false is used "
              "instead.");
    EXPECT_EQ(lines[7],
              "Note: DELAY \"soon\" is not a whole number: its default 250 is used instead.");
    EXPECT_EQ(lines[8], "Note: SUB \"\" is not a whole number: its default 81 is used instead.");
    EXPECT_EQ(lines[9],
              "Note: ADD \"\\x22\\x5C\\xB2\\x09\" is not a whole number: its default 69 is used "
              "instead.");
    EXPECT_EQ(lines[10],
              "Note: INDEX \"99999999999\" is too large (the largest is 2147483647): its default 9 "
              "is used instead.");
    EXPECT_EQ(lines[11],
              "Note: TOGGLE \"-2147483649\" is too far below zero (the smallest is -2147483648): "
              "its default 82 is used instead.");
    EXPECT_EQ(lines[12], kCorrectSettings);
    EXPECT_EQ(lines[13], "Colour cycling can run: yes");
}

// Where the plugin is not active, nothing read is in force: it only would be.
TEST(StartupLogText, ReplacedValuesOfAnInactivePluginWouldBeUsed) {
    ServedReport facts;
    facts.buildServed = false;
    facts.hostBuild = 3200;
    facts.callSite = injector::attach_outcome::not_tried;
    facts.settingsLoad.replaced = {{"DELAY", "soon"}};
    const std::vector<std::string> lines = Lines(facts.Compose());
    ASSERT_EQ(lines.size(), 10u);
    // " See the notes below." is 21 characters long. Only the end of the verdict is compared, as
    // its beginning is pinned by the table of outcomes above.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 21), " See the notes below.");
    EXPECT_EQ(lines[5], kWouldBe);
    EXPECT_EQ(lines[6],
              "Note: DELAY \"soon\" is not a whole number: its default 250 would be used instead.");
    // "served" is the code's own word for a game version the plugin works in. The player is to
    // read "supported" or "not supported" instead.
    for (const std::string& line : lines) EXPECT_EQ(line.find("served"), std::string::npos);
}

// A number read from the start of its text: the value in force, the text left over, and what
// to write instead: for an exponent form the whole number it means, where a setting holds it.
TEST(StartupLogText, PartlyReadValuesSayWhatToWriteInstead) {
    // readLength counts from the start of the text, leading blanks included: for " 3E+3 " it is 2,
    // the blank and the 3, which leaves "E+3 " as ignored. The advice works out the exponent form:
    // 2.5e2 is 250 and 120e-1 is 12, but 12e-1 is 1.2 and 3e9 is above 2147483647, so those two
    // get "write digits only".
    const struct {
        const char* key;
        const char* found;
        std::int32_t value;
        std::size_t readLength;
        std::string note;
    } cases[] = {
        {"DELAY", "1e3", 1, 1,
         "Note: DELAY \"1e3\" was read as 1, ignoring \"e3\": write 1000 for one second."},
        {"DELAY", " 3E+3 ", 3, 2,
         "Note: DELAY \" 3E+3 \" was read as 3, ignoring \"E+3 \": write 3000 for 3 seconds."},
        {"DELAY", "2.5e2", 2, 1,
         "Note: DELAY \"2.5e2\" was read as 2, ignoring \".5e2\": write 250 for 250 ms."},
        {"DELAY", "120e-1", 120, 3,
         "Note: DELAY \"120e-1\" was read as 120, ignoring \"e-1\": write 12 for 12 ms."},
        {"DELAY", "-1e2", -1, 2,
         "Note: DELAY \"-1e2\" was read as -1, ignoring \"e2\": write -100."},
        {"DELAY", "0e5", 0, 1, "Note: DELAY \"0e5\" was read as 0, ignoring \"e5\": write 0."},
        {"INDEX", "9.0E0", 9, 1,
         "Note: INDEX \"9.0E0\" was read as 9, ignoring \".0E0\": write 9 for Tab."},
        // Not a whole number, beyond 32 bits, or no exponent form: digits only.
        {"DELAY", "12e-1", 12, 2,
         "Note: DELAY \"12e-1\" was read as 12, ignoring \"e-1\": write digits only."},
        {"DELAY", "1e10", 1, 1,
         "Note: DELAY \"1e10\" was read as 1, ignoring \"e10\": write digits only."},
        {"DELAY", "3e9", 3, 1,
         "Note: DELAY \"3e9\" was read as 3, ignoring \"e9\": write digits only."},
        {"DELAY", "1e99999999999", 1, 1,
         "Note: DELAY \"1e99999999999\" was read as 1, ignoring \"e99999999999\": write digits "
         "only."},
        {"DELAY", "0x10", 0, 1,
         "Note: DELAY \"0x10\" was read as 0, ignoring \"x10\": write digits only."},
        {"DELAY", "250ms", 250, 3,
         "Note: DELAY \"250ms\" was read as 250, ignoring \"ms\": write digits only."},
        {"DELAY", "1e3x", 1, 1,
         "Note: DELAY \"1e3x\" was read as 1, ignoring \"e3x\": write digits only."},
        {"DELAY", "0.0e-99999", 0, 1,
         "Note: DELAY \"0.0e-99999\" was read as 0, ignoring \".0e-99999\": write 0."},
        {"DELAY", "1e", 1, 1,
         "Note: DELAY \"1e\" was read as 1, ignoring \"e\": write digits only."},
        {"INDEX", "9\x01", 9, 1,
         "Note: INDEX \"9\\x01\" was read as 9, ignoring \"\\x01\": write digits only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found);
        ServedReport facts;
        // Only the partlyRead entry is set, and the settings in force keep their defaults. The
        // number in the note therefore comes from the entry itself, and a value such as -1 brings
        // no second note about a delay below 0, which keeps the count at ten lines.
        facts.settingsLoad.partlyRead = {{c.key, c.found, c.value, c.readLength}};
        const std::vector<std::string> lines = Lines(facts.Compose());
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[1], kReadyOffWithNotes);
        EXPECT_EQ(lines[6], c.note);
        EXPECT_EQ(lines[7], kCorrectSettings);
        EXPECT_EQ(lines[8], "Colour cycling can run: yes");
    }
}

// Keys a player most likely got wrong: the verdict still holds but points to the notes, and a
// note says what the player will see.
TEST(StartupLogText, KeyCodesThatCannotWorkAsMeantGetANote) {
    // Key codes from 1 to 254 are keys; the last row holds both ends and expects no note. For
    // other codes the low byte decides whether advice for Wine follows: 300 less 256 is 44 and 777
    // less 768 is 9, while 256 leaves 0 and -1 leaves 255, which are no keys there either. Two
    // settings that share a code which is no key get the note on the code alone, not the one on
    // sharing.
    const struct {
        const char* name;
        SettingsValues values;  // enabled, delay, INDEX, ADD, SUB, TOGGLE
        std::string verdict;
        std::vector<std::string> notes;
    } cases[] = {
        {"TOGGLE no key",
         {false, 250, 9, 69, 81, 0},
         "Ready, but see the notes below: colour cycling is off, and the chord that switches it "
         "on cannot be pressed.",
         {"Note: TOGGLE=0 is no key (key codes go from 1 to 254): the chord INDEX+TOGGLE cannot "
          "be pressed, so cycling cannot be switched on or off in game."}},
        {"INDEX no key",
         {true, 250, 255, 69, 81, 82},
         "Ready, but see the notes below: colour cycling is on, and the chord that switches it "
         "off cannot be pressed.",
         {"Note: INDEX=255 is no key (key codes go from 1 to 254): no chord can be pressed."}},
        // Under Wine a code above 255 acts as the key of its lowest byte.
        {"on at start, TOGGLE a key under Wine only",
         {true, 250, 9, 69, 81, 300},
         "Ready, but see the notes below: colour cycling is on, and the chord that switches it "
         "off cannot be pressed on Windows.",
         {"Note: TOGGLE=300 is no key (key codes go from 1 to 254): on Windows the chord "
          "INDEX+TOGGLE cannot be pressed, so cycling cannot be switched on or off in game. "
          "Under Wine it acts as key code 44 instead, 300 less 256: write 44 if that key is "
          "meant."}},
        {"INDEX a key under Wine only, TOGGLE none anywhere",
         {false, 250, 777, 69, 81, 256},
         "Ready, but see the notes below: colour cycling is off, and the chord that switches it "
         "on cannot be pressed.",
         {"Note: INDEX=777 is no key (key codes go from 1 to 254): on Windows no chord can be "
          "pressed. Under Wine it acts as key code 9 (Tab) instead, 777 less 768: write 9 if "
          "that key is meant.",
          "Note: TOGGLE=256 is no key (key codes go from 1 to 254): the chord INDEX+TOGGLE "
          "cannot be pressed, so cycling cannot be switched on or off in game."}},
        {"ADD and SUB no key",
         {false, 250, 9, -1, 300, 82},
         "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.",
         {"Note: ADD=-1 is no key (key codes go from 1 to 254): the chord INDEX+ADD cannot be "
          "pressed, so the delay cannot be made longer in game.",
          "Note: SUB=300 is no key (key codes go from 1 to 254): on Windows the chord INDEX+SUB "
          "cannot be pressed, so the delay cannot be made shorter in game. Under Wine it acts as "
          "key code 44 instead, 300 less 256: write 44 if that key is meant."}},
        {"TOGGLE is INDEX",
         {false, 250, 9, 69, 81, 9},
         "Ready, but see the notes below: colour cycling is off; press Tab to switch it on.",
         {"Note: TOGGLE is the same key as INDEX (Tab): pressing Tab alone switches cycling on "
          "or off, and so do Tab+E and Tab+Q: a press that switches cycling on also changes the "
          "delay, one that switches it off changes nothing else."}},
        {"TOGGLE and ADD are INDEX",
         {false, 250, 16, 16, 81, 16},
         "Ready, but see the notes below: colour cycling is off; press Shift to switch it on.",
         {"Note: ADD is the same key as INDEX (Shift): pressing Shift alone makes the delay "
          "longer while cycling is on.",
          "Note: TOGGLE is the same key as INDEX (Shift): pressing Shift alone switches cycling "
          "on or off, and so does Shift+Q: a press that switches cycling on also changes the "
          "delay, one that switches it off changes nothing else."}},
        {"a delay below 0, with other keys",
         {false, -5, 17, 38, 40, 82},
         "Ready, but see the notes below: colour cycling is off; press Ctrl+R to switch it on.",
         {"Note: DELAY=-5 is below 0: there is no pause between colour steps (one step per "
          "frame). Ctrl+Up arrow counts up from it (-4, then -3, ...), and Ctrl+Down arrow "
          "changes nothing below 0."}},
        {"a delay of -1 counts up through 0",
         {false, -1, 9, 69, 81, 82},
         "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.",
         {"Note: DELAY=-1 is below 0: there is no pause between colour steps (one step per "
          "frame). Tab+E counts up from it (0, then 1, ...), and Tab+Q changes nothing below "
          "0."}},
        {"ADD and SUB are INDEX",
         {false, 250, 16, 16, 16, 82},
         "Ready, but see the notes below: colour cycling is off; press Shift+R to switch it on.",
         {"Note: ADD is the same key as INDEX (Shift): pressing Shift alone makes the delay "
          "longer while cycling is on.",
          "Note: SUB is the same key as INDEX (Shift): pressing Shift alone makes the delay "
          "shorter while cycling is on."}},
        {"ADD is TOGGLE",
         {false, 250, 9, 82, 81, 82},
         "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.",
         {"Note: ADD is the same key as TOGGLE (R): Tab+R also makes the delay longer when it "
          "switches cycling on."}},
        {"SUB is TOGGLE",
         {false, 250, 9, 69, 82, 82},
         "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.",
         {"Note: SUB is the same key as TOGGLE (R): Tab+R also makes the delay shorter when it "
          "switches cycling on."}},
        {"ADD is SUB",
         {false, 250, 9, 69, 69, 82},
         "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.",
         {"Note: SUB is the same key as ADD (E): Tab+E makes the delay longer and at once "
          "shorter again, so the two cancel out."}},
        {"shared and no key: only the code is named",
         {false, 250, 9, 0, 0, 82},
         "Ready, but see the notes below: colour cycling is off; press Tab+R to switch it on.",
         {"Note: ADD=0 is no key (key codes go from 1 to 254): the chord INDEX+ADD cannot be "
          "pressed, so the delay cannot be made longer in game.",
          "Note: SUB=0 is no key (key codes go from 1 to 254): the chord INDEX+SUB cannot be "
          "pressed, so the delay cannot be made shorter in game."}},
        {"codes at the ends of the range",
         {false, 250, 1, 254, 81, 82},
         "Ready: colour cycling is off; press Left mouse button+R to switch it on.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedReport facts;
        facts.values() = c.values;
        const std::vector<std::string> lines = Lines(facts.Compose());
        // Any note is followed by what to do about it, once.
        std::vector<std::string> notes = c.notes;
        // Made on a copy, as the row is const. A row without notes must not get the instruction
        // either, so its report keeps the plain eight lines.
        if (!notes.empty()) notes.push_back(kCorrectSettings);
        // Has to be an ASSERT: the next check takes the range from begin() + 6 to end() - 2, which
        // is valid only for a report of at least eight lines. That range is everything between the
        // settings in use and the two closing lines.
        ASSERT_EQ(lines.size(), 8 + notes.size());
        EXPECT_EQ(lines[1], c.verdict);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 2), notes);
        EXPECT_EQ(lines[lines.size() - 2], "Colour cycling can run: yes");
    }
}

// The longest verdicts (a version not served, the site taken) with their detail lines, every
// value named at its longest, each with 31 bytes that must be escaped: still ASCII, and the log
// still far below its limit on disk, with room left for failures. A load gives each key a
// replaced line or a note on what it read, never both; the note is the longer, and each key
// code out of range adds one more.
TEST(StartupLogText, TheLongestStartStaysASCIIAndSmall) {
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served ? "site taken" : "not served");
        ServedReport facts;
        // -2147483648 is the longest a 32-bit number gets, at 11 characters. It is written as a
        // subtraction because 2147483648 alone does not fit an int, so a minus sign before it
        // would not give an int constant.
        facts.hostBuild = -2147483647 - 1;
        facts.buildServed = served;
        facts.callSite = served ? injector::attach_outcome::not_a_relative_call
                                : injector::attach_outcome::not_tried;
        facts.values() = {
            true,           -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
            -2147483647 - 1};
        // 31 is the number of characters the settings reader takes from a value. A byte of 0xFF is
        // shown as the four characters \xFF, so this text grows to 124 in the log.
        facts.settingsLoad.replaced.push_back({"ENABLE", std::string(31, '\xFF')});
        for (const char* key : {"DELAY", "INDEX", "ADD", "SUB", "TOGGLE"}) {
            // Again 31 bytes: 11 for the number, which is also the readLength, and 20 that are
            // ignored. The note quotes those 20 twice, in the full text and in the ignored rest,
            // so escaped they take 160 characters for each key.
            facts.settingsLoad.partlyRead.push_back(
                {key, "-2147483648" + std::string(20, '\xFF'), -2147483647 - 1, 11});
        }
        // Compose ends its lines with "\n", but the log file holds "\r\n". The size check below
        // therefore adds one byte for each line to get the size on disk.
        const std::string text = facts.Compose();
        for (const char c : text) {
            // Holds whether char is signed or not: a byte from 0x80 up is either negative and
            // fails the first comparison, or above 0x7E and fails the second.
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
        }
        // Room is left for the full paths of two files and a score of failed write-backs.
        EXPECT_LT(text.size() + Lines(text).size(), kLogSizeLimit * 3 / 4);
    }
}

// The platform's file calls, counted and made to fail on request.
class LogFile : public ::testing::Test {
  protected:
    // A log that cannot be read counts as empty text, so a missing file shows up as a plain
    // mismatch in the comparison.
    static std::string Log() { return support::ReadWholeFile("ChromyxCars.log").value_or(""); }

    TempCurrentDirectory dir;
    PluginLog log;
    // Counts the calls to openFile, the ones made to fail included, so a test can tell a log that
    // gave up from one that keeps trying.
    int opens = 0;
    bool failOpen = false;
    bool failWrite = false;

  private:
    // The functions in the platform table capture nothing, so they reach the running test's
    // counters and switches through the object handed to override_.
    static LogFile& Test() { return platform::ApiOverride::FakeInUse<LogFile>(); }

    // Starts from the table in use and replaces only opening and writing. The other calls still
    // act on real files in the temporary directory, so the tests can look at what is left there.
    static platform::Api CountedFiles() {
        platform::Api api = platform::ApiOverride::Current();
        api.openFile = [](const wchar_t* path, platform::FileOpen how,
                          platform::FileHandle& file) -> platform::SystemError {
            file = nullptr;
            ++Test().opens;
            if (Test().failOpen) return 5;
            return platform::SystemApi().openFile(path, how, file);
        };
        api.writeFile = [](platform::FileHandle file, const char* bytes,
                           std::uint32_t size) -> platform::SystemError {
            if (!Test().failWrite) return platform::SystemApi().writeFile(file, bytes, size);
            // Half of the bytes do reach the disk before the error comes back, as when a disk
            // fills up. Without them the check for a partial log would have nothing to find. The
            // result of this inner write is dropped on purpose, as the reported error is 112
            // either way.
            static_cast<void>(platform::SystemApi().writeFile(file, bytes, size / 2));
            return 112;
        };
        return api;
    }

    // Declared last, so it is set up after the counters and switches that the replaced calls use,
    // and is destroyed before them.
    platform::ApiOverride override_{CountedFiles(), *this};
};

TEST_F(LogFile, EachStartReplacesTheFileAndFailuresAddLines) {
    ASSERT_TRUE(log.Start("first\nstart\n"));
    log.Add("a failure");
    EXPECT_EQ(Log(), "first\r\nstart\r\na failure\r\n");

    // A second PluginLog stands for the next start of the game. Its Start must leave nothing of
    // the first log's three lines.
    PluginLog next;
    ASSERT_TRUE(next.Start("second\n"));
    EXPECT_EQ(Log(), "second\r\n");
    EXPECT_EQ(opens, 3);  // one per start, one per line added
}

// The worker writes the start; a chord's failure on the host's thread may come first.
TEST_F(LogFile, ALineAddedBeforeTheStartGoesOutWithIt) {
    log.Add("an early failure");
    // Before Start the line is only held in memory. Start then writes its own text first and the
    // held line behind it, both in the single open counted at the end.
    EXPECT_EQ(opens, 0);
    ASSERT_TRUE(log.Start("start\n"));
    EXPECT_EQ(Log(), "start\r\nan early failure\r\n");
    EXPECT_EQ(opens, 1);
}

TEST_F(LogFile, PastItsLimitTheLogSaysSoOnceAndTakesNoMoreLines) {
    ASSERT_TRUE(log.Start("start\n"));
    // With its "\r\n" each line takes 101 bytes, so the 100 lines come to 10100. The limit has to
    // lie below that, or the loop would not reach it and the closing line would be missing.
    const std::string line(99, 'x');
    for (int i = 0; i < 100; ++i) log.Add(line);
    const std::string text = Log();
    EXPECT_LT(text.size(), kLogSizeLimit);
    // A line is refused when it would leave no room for the closing line as well. The log can thus
    // stop short by at most about one line of 101 bytes and the closing line's 41.
    EXPECT_GT(text.size(), kLogSizeLimit - 101 - 41);  // the lines filled it
    const std::string full = "Log full: later failures are not logged\r\n";
    EXPECT_EQ(text.substr(text.size() - full.size()), full);
    // find gives the first place the closing line stands at. As that is also the end of the text,
    // it was written once and nothing follows it.
    EXPECT_EQ(text.find(full), text.size() - full.size());
    // A full log must not even open the file again, which the count shows more strictly than the
    // unchanged text does.
    const int opensWhenFull = opens;
    log.Add(line);
    EXPECT_EQ(opens, opensWhenFull);
    EXPECT_EQ(Log(), text);
}

TEST_F(LogFile, ALogThatCannotBeWrittenIsGivenUpQuietly) {
    const struct {
        const char* name;
        bool failOpen;
        bool failWrite;
    } cases[] = {{"open fails", true, false}, {"write fails", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failOpen = c.failOpen;
        failWrite = c.failWrite;
        opens = 0;
        // A new log for each row, because a log that failed once stays given up. The open count is
        // set back for the same reason: each row expects the one open made by Start and none from
        // the two lines added.
        PluginLog failing;
        EXPECT_FALSE(failing.Start("start\n"));
        EXPECT_FALSE(failing.writable());
        failing.Add("a failure");
        failing.Add("another");
        EXPECT_EQ(opens, 1) << "no retry";
        EXPECT_EQ(::GetFileAttributesA("ChromyxCars.log"), INVALID_FILE_ATTRIBUTES)
            << "no partial log";
    }
}

// A log that holds more than ASCII (a folder's name) is marked as UTF-8, so that an editor
// shows it right; a plain one is not.
TEST_F(LogFile, ALogWithMoreThanAsciiIsMarkedAsUtf8) {
    ASSERT_TRUE(log.Start("Settings file C:\\\xD0\x98\n"));
    // Added after the start to show that the mark, EF BB BF, stands only at the head of the file
    // and is not repeated with each line.
    log.Add("a failure");
    EXPECT_EQ(Log(), "\xEF\xBB\xBFSettings file C:\\\xD0\x98\r\na failure\r\n");
}

// Another program held the previous start's log at the load, never sharing its deletion, and
// let it go before the worker wrote this start's: the second try removes it, and this start's
// log takes its name as always.
TEST_F(LogFile, AnOldLogHeldAtTheLoadIsTriedAgainWhenTheLogIsWritten) {
    ASSERT_TRUE(support::WriteWholeFile("ChromyxCars.log", "the previous start\r\n"));
    // The handle shares reading only. While it is open Windows refuses to let the file be deleted
    // or opened for writing, yet the test can still read it to see that it is unchanged.
    HANDLE held = ::CreateFileW(L"ChromyxCars.log", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    log.Begin(kLogPath);
    EXPECT_EQ(Log(), "the previous start\r\n") << "held: neither removed nor emptied";
    ::CloseHandle(held);

    // The handle was closed just before, so this second try can succeed. Settle has to come after
    // Begin and before Start: it returns the path this start's log goes to, here the usual one,
    // and the last check makes sure that no ChromyxCars.new.log was made beside it.
    EXPECT_EQ(log.Settle(), kLogPath);
    ASSERT_TRUE(log.Start("start\n"));
    log.Add("a failure");
    EXPECT_EQ(Log(), "start\r\na failure\r\n");
    EXPECT_EQ(::GetFileAttributesW(L"ChromyxCars.new.log"), INVALID_FILE_ATTRIBUTES);
}

// A log that was written at start but fails later (the disk filled up) stops taking lines.
TEST_F(LogFile, AFailedAddStopsTheLog) {
    ASSERT_TRUE(log.Start("start\n"));
    failOpen = true;
    log.Add("lost");
    // Opening works again before the second line is added, so that line is missing because the log
    // remembers its failure and not because the open fails once more. The two opens counted are
    // the start and the failed line, and the start's text stays in the file.
    failOpen = false;
    log.Add("not tried");
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(Log(), "start\r\n");
}

}  // namespace
