/*
 * Runs the plugin in simulated hosts and compares the log it leaves, byte for byte, with text
 * rebuilt from StartLines, whose defaults describe a start on build 1001 with cycling off. The
 * first test sends a table of scenarios through RunAll and matches runs to cases by index. The
 * second runs two hosts one after the other in the same folder, and the third sets a run with a
 * log beside one without. The expected text contains the scenario's own folder, so it is built
 * from dir() for each run.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "release/version.hpp"
#include "tests/e2e/host_scenario.hpp"

// The plugin's log in the simulated host: what each start decided, failures while the game
// runs, and a log that cannot be written changing nothing else.
namespace e2e {
namespace {

// The worker writes the start's lines as soon as it runs: these frames give it time to.
constexpr int kFrames = 60;

// Names Tab+R because the default INDEX is 9 and the default TOGGLE is 82; a case that sets other
// keys must spell out its own verdict.
constexpr char kReadyOff[] = "Ready: colour cycling is off; press Tab+R to switch it on.";
constexpr char kUntouched[] = " The game was left untouched.";
// Takes the place of "yes" after "Colour cycling can run: ", hence the lower-case start.
constexpr char kIdle[] = "no, as the plugin is not active; no colours change this session";
constexpr char kCorrectSettings[] =
    "To change a setting named above, edit ChromyxCars.ini while the game is closed; README.txt "
    "lists the key codes.";
// Replaces the label "Settings in use: " in the cases where no hook was made; the values that
// follow are still the ones read from the file.
constexpr char kWouldBe[] = "Settings that would be used: ";
constexpr char kStaysInstalled[] =
    " The plugin can stay installed (here it only writes ChromyxCars.ini and this log), or be "
    "removed.";
// Opens the verdict of each case that fills `replaced`; the text joined to it goes on in lower
// case after the colon.
constexpr char kWithNotes[] = "Ready, but see the notes below: ";

// The lines of one start, each line given where it differs from a served start with the
// default settings file found.
struct StartLines {
    std::string verdict = kReadyOff;
    std::string version = "Game version 1001: supported";
    std::string hooked = "Hooked into the game: yes (for a bug report: 0x53E981)";
    std::string settingsFile = "found";
    // Both kPlainIni and a missing settings file lead to these values, so cases built on either
    // leave the line alone.
    std::string values = "ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) TOGGLE=82 (R)";
    std::string valuesLabel = "Settings in use: ";  // where the plugin is active
    // Given without line ends, which Text() adds. The order counts, because the whole log is
    // compared as one string.
    std::vector<std::string> replaced;              // and the notes, in their order
    std::string worker = "yes";

    // The lines of a start in `dir`: the log names both files by their full paths.
    std::string Text(const std::string& dir) const {
        std::string text = std::string("Chromyx Cars ") + kChromyxVersion + "\r\n";
        text += verdict + "\r\n";
        text += version + "\r\n";
        text += hooked + "\r\n";
        // The folder's path has no trailing backslash, so one is put in before the file name.
        text += "Settings file " + dir + "\\ChromyxCars.ini: " + settingsFile + "\r\n";
        text += valuesLabel + values + "\r\n";
        for (const std::string& line : replaced) text += line + "\r\n";
        // Any of them is followed by what to do about it, once.
        if (!replaced.empty()) text += std::string(kCorrectSettings) + "\r\n";
        text += "Colour cycling can run: " + worker + "\r\n";
        // The last line ends in CR LF too, so a test can append the lines of later failures
        // directly to the result.
        return text + "This log: " + dir + "\\ChromyxCars.log\r\n";
    }
};

// Has no [KEYCODES] section, so the keys come from the defaults, and its DELAY equals the default
// 250.
const char kPlainIni[] = "[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n";
// Shows the value the chord switched to, true, while the file still holds the false of kPlainIni.
const char kNotSavedEnable[] =
    "Not saved: ENABLE=true (another program has the settings file open; close it); it will be "
    "written with the next change that saves\r\n";

// Every log: plain ASCII, CR LF line ends only, under 4 KiB.
void ExpectWellFormed(const std::string& log) {
    EXPECT_LT(log.size(), 4096u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const char c = log[i];
        // CR and LF are checked from both sides: a CR needs an LF after it and an LF needs a CR
        // before it, so either one alone fails. The index tests keep a CR at the very end or an LF
        // at the very start from reading outside the string.
        if (c == '\r') {
            EXPECT_TRUE(i + 1 < log.size() && log[i + 1] == '\n') << "at " << i;
        } else if (c == '\n') {
            EXPECT_TRUE(i > 0 && log[i - 1] == '\r') << "at " << i;
        } else {
            // A byte from 0x80 up fails whether char is signed (it is negative, below 0x20) or
            // unsigned (it is above 0x7E). A tab, 0x09, fails as well. The cast prints the byte as
            // a number.
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c) << " at " << i;
        }
    }
}

// The verdict and the detail lines of each start, as the player reads them.
TEST(StartupLogEndToEnd, EachStartOutcomeShowsInItsVerdictAndItsLines) {
    struct Case {
        const char* name;
        HostScenario scenario;
        StartLines expected;
    };
    // Created at full size and filled by index, so a further case needs this number raised. The
    // vector must not grow once pointers to its scenarios have been taken below.
    std::vector<Case> cases(13);
    cases[0].name = "served build, on at start";
    // The hook line is not overridden, so build 1002 is expected to report the same address as
    // build 1001.
    cases[0].scenario.Build("1002").Ini("[CHROMYX]\r\nENABLE=true\r\nDELAY=100\r\n");
    cases[0].expected.verdict = "Ready: colour cycling is on; Tab+R switches it off.";
    cases[0].expected.version = "Game version 1002: supported";
    cases[0].expected.values =
        "ENABLE=true DELAY=100 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) TOGGLE=82 (R)";

    cases[1].name = "recognised, not served";
    cases[1].scenario.Build("3200").Ini(kPlainIni);
    cases[1].expected.verdict =
        std::string(
            "Not active in this game version: found version 3200. This release of the plugin "
            "knows game versions 1001 and 1002 only.") +
        kUntouched + kStaysInstalled;
    cases[1].expected.version = "Game version 3200: not supported";
    cases[1].expected.hooked = "Hooked into the game: no, not in this game version";
    cases[1].expected.valuesLabel = kWouldBe;
    cases[1].expected.worker = kIdle;

    cases[2].name = "no build matched";
    // Differs from the case before in having no version number to report, so the version line
    // changes its form and the verdict adds the usual cause and a remedy.
    cases[2].scenario.Build("none").Ini(kPlainIni);
    cases[2].expected.verdict =
        std::string(
            "Not active in this game version: no known version found. This release of the "
            "plugin knows game versions 1001 and 1002 only; the usual cause is a changed or "
            "repacked game executable.") +
        kUntouched +
        " With the game's original executable of version 1001 or 1002 the plugin works." +
        kStaysInstalled;
    cases[2].expected.version = "Game version: none recognised";
    cases[2].expected.hooked = "Hooked into the game: no, not in this game version";
    cases[2].expected.valuesLabel = kWouldBe;
    cases[2].expected.worker = kIdle;

    cases[3].name = "invalid DELAY";
    // ENABLE is absent here and gets no note: a missing setting takes its default silently, and
    // only a value that is present but unusable is reported.
    cases[3].scenario.Ini("[CHROMYX]\r\nDELAY=soon\r\n[KEYCODES]\r\nADD=107\r\n");
    cases[3].expected.values =
        "ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=107 (Numpad +) SUB=81 (Q) TOGGLE=82 (R)";
    cases[3].expected.verdict =
        std::string(kWithNotes) + "colour cycling is off; press Tab+R to switch it on.";
    cases[3].expected.replaced = {
        "Note: DELAY \"soon\" is not a whole number: its default 250 is used instead."};

    cases[4].name = "missing settings file";
    // No Ini() call, so the plugin finds no settings file. That is no fault of the player's: the
    // verdict stays the plain "Ready" and no note follows.
    cases[4].expected.settingsFile = "not found, written fresh with the defaults";

    cases[5].name = "thread creation failing";
    // The hook itself succeeds, so the hook line and "Settings in use" keep their defaults; only
    // the verdict and the worker line change.
    cases[5].scenario.FailThreadCreation().Ini(kPlainIni);
    cases[5].expected.verdict =
        "Cycling unavailable this session: the plugin could not start the part that changes the "
        "colours, so no colours change. Tab+R still switches cycling on or off, and Tab+E and "
        "Tab+Q (while it "
        "is on) still change the delay; each change is saved for the next start. Restart the "
        "game; if this line stays, close other programs first.";
    cases[5].expected.worker =
        "no, Windows could not start it, so no colours change this session (for a bug report: "
        "thread creation failed)";

    cases[6].name = "unusable ENABLE";
    // The capital T makes the value unusable. The default false is also what the values line shows
    // by default, so the note and the verdict are the only traces.
    cases[6].scenario.Ini("[CHROMYX]\r\nENABLE=True\r\n");
    cases[6].expected.verdict =
        std::string(kWithNotes) + "colour cycling is off; press Tab+R to switch it on.";
    cases[6].expected.replaced = {
        "Note: ENABLE \"True\" is neither true nor false: its default false is used instead."};

    cases[7].name = "protection refused";
    cases[7].scenario.FailProtection("load").Ini(kPlainIni);
    cases[7].expected.verdict =
        std::string(
            "Not active: the system refused to let the plugin change the game's code, "
            "most likely because of a security or anti-cheat tool.") +
        kUntouched +
        " Allow the game in that tool and restart the game (closing an anti-cheat tool instead "
        "may stop online play).";
    // Unlike the unsupported versions, this start got as far as the address, so the line names it
    // along with the reason.
    cases[7].expected.hooked =
        "Hooked into the game: no, Windows did not let the plugin change the game's code (for a "
        "bug report: 0x53E981, protection refused)";
    cases[7].expected.valuesLabel = kWouldBe;
    cases[7].expected.worker = kIdle;

    cases[8].name = "site taken by another program";
    cases[8].scenario.SiteTaken().Ini(kPlainIni);
    cases[8].expected.verdict =
        std::string(
            "Not active: another program changed the game's code first, where the plugin hooks "
            "in.") +
        kUntouched +
        " To find it, take the other plugins out of the plugin loader's folder one at a time, "
        "restarting the game each time.";
    // The same address as in a served start, but what stands there is not the five-byte CALL the
    // plugin expects, so it leaves the code alone.
    cases[8].expected.hooked =
        "Hooked into the game: no, another program changed the code there first (for "
        "a bug report: 0x53E981, not a five-byte CALL)";
    cases[8].expected.valuesLabel = kWouldBe;
    cases[8].expected.worker = kIdle;

    cases[9].name = "DELAY read in part, other keys, a key code no key has";
    // Reading "1e3" stops at the "e", which gives 1 rather than the default. ADD=0 stays in the
    // values line, without a key name. INDEX and TOGGLE are changed to show that the verdict names
    // the configured keys, here Ctrl+F1.
    cases[9].scenario.Ini(
        "[CHROMYX]\r\nDELAY=1e3\r\n[KEYCODES]\r\nINDEX=17\r\nADD=0\r\nTOGGLE=112\r\n");
    cases[9].expected.verdict =
        std::string(kWithNotes) + "colour cycling is off; press Ctrl+F1 to switch it on.";
    cases[9].expected.values =
        "ENABLE=false DELAY=1 INDEX=17 (Ctrl) ADD=0 SUB=81 (Q) TOGGLE=112 (F1)";
    cases[9].expected.replaced = {
        "Note: DELAY \"1e3\" was read as 1, ignoring \"e3\": write 1000 for one second.",
        "Note: ADD=0 is no key (key codes go from 1 to 254): the chord INDEX+ADD cannot be "
        "pressed, so the delay cannot be made longer in game."};

    cases[10].name = "DELAY too large, ADD and SUB one key";
    // 99999999999 is above 2147483647 and gives the default, not the largest value. SUB=69 meets
    // the default ADD, which the file does not mention, so the clash is judged on the keys in
    // effect and not on the lines of the file.
    cases[10].scenario.Ini("[CHROMYX]\r\nDELAY=99999999999\r\n[KEYCODES]\r\nSUB=69\r\n");
    cases[10].expected.values =
        "ENABLE=false DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=69 (E) TOGGLE=82 (R)";
    cases[10].expected.verdict =
        std::string(kWithNotes) + "colour cycling is off; press Tab+R to switch it on.";
    cases[10].expected.replaced = {
        "Note: DELAY \"99999999999\" is too large (the largest is 2147483647): its default 250 is "
        "used instead.",
        "Note: SUB is the same key as ADD (E): Tab+E makes the delay longer and at once shorter "
        "again, so the two cancel out."};

    cases[11].name = "DELAY in hex, TOGGLE on INDEX";
    // "0x10" is read up to the "x", so the delay in use is 0 and not 250. TOGGLE=9 equals the
    // default INDEX, which shrinks the chord in the verdict to "Tab".
    cases[11].scenario.Ini("[CHROMYX]\r\nDELAY=0x10\r\n[KEYCODES]\r\nTOGGLE=9\r\n");
    cases[11].expected.verdict =
        std::string(kWithNotes) + "colour cycling is off; press Tab to switch it on.";
    cases[11].expected.values =
        "ENABLE=false DELAY=0 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) TOGGLE=9 (Tab)";
    cases[11].expected.replaced = {
        "Note: DELAY \"0x10\" was read as 0, ignoring \"x10\": write digits only.",
        "Note: TOGGLE is the same key as INDEX (Tab): pressing Tab alone switches cycling on or "
        "off, and so do Tab+E and Tab+Q: a press that switches cycling on also changes the delay, "
        "one that switches it off changes nothing else."};

    cases[12].name = "on at start, TOGGLE no key";
    // 300 is kept as written, without a key name, and not replaced by 82. As cycling starts
    // switched on, the verdict has to say that it cannot be switched off.
    cases[12].scenario.Ini("[CHROMYX]\r\nENABLE=true\r\n[KEYCODES]\r\nTOGGLE=300\r\n");
    cases[12].expected.verdict =
        std::string(kWithNotes) +
        "colour cycling is on, and the chord that switches it off cannot be pressed on Windows.";
    cases[12].expected.values =
        "ENABLE=true DELAY=250 INDEX=9 (Tab) ADD=69 (E) SUB=81 (Q) TOGGLE=300";
    cases[12].expected.replaced = {
        "Note: TOGGLE=300 is no key (key codes go from 1 to 254): on Windows the chord "
        "INDEX+TOGGLE cannot be pressed, so cycling cannot be switched on or off in game. Under "
        "Wine it acts as key code 44 instead, 300 less 256: write 44 if that key is meant."};

    std::vector<const HostScenario*> scenarios;
    // The pointers lead into `cases`, which keeps the scenarios alive for the run and for the
    // dir() calls after it.
    for (Case& c : cases) scenarios.push_back(&c.scenario.Frames(kFrames));
    const std::vector<HostRun> runs = RunAll(scenarios);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A failed ASSERT ends the whole test, so the cases after it go unchecked; the EXPECT
        // lines let the loop go on.
        ASSERT_TRUE(runs[i].report.loaded);
        EXPECT_TRUE(runs[i].report.ended);
        ASSERT_TRUE(runs[i].logExists);
        EXPECT_EQ(runs[i].logAfter, cases[i].expected.Text(cases[i].scenario.dir().path()));
        ExpectWellFormed(runs[i].logAfter);
    }
}

// A chord whose write-back failed adds a line; the next start rewrites the log with only its
// own lines.
TEST(StartupLogEndToEnd, FailuresAddLinesAndTheNextStartBeginsAfresh) {
    HostScenario first;
    // The lock's span, 0 to 11, covers the chord at 3 to 4, so the write-back of ENABLE=true
    // fails.
    first.Ini(kPlainIni).LockIni(0, 11).Keys(3, 4, {kIndex, kToggle}).Frames(kFrames);
    const HostRun firstRun = first.Run();
    ASSERT_TRUE(firstRun.report.ended);
    // The run goes on well past the end of the lock and the file still holds its old bytes: a
    // failed change waits for the next one that saves and is not retried by itself.
    EXPECT_EQ(firstRun.iniAfter, kPlainIni);
    EXPECT_EQ(firstRun.logAfter, StartLines().Text(first.dir().path()) + kNotSavedEnable);

    HostScenario second;
    // Starts in the first run's folder, so it finds that run's settings file and its log with the
    // failure line.
    second.WorkDir(first.dir().path()).Frames(kFrames);
    const HostRun secondRun = second.Run();
    ASSERT_TRUE(secondRun.report.ended);
    // The defaults fit again, ENABLE=false included, because the first run's change never reached
    // the file.
    EXPECT_EQ(secondRun.logAfter, StartLines().Text(first.dir().path()));
    ExpectWellFormed(secondRun.logAfter);
}

// The log's name taken by a folder: no log, and everything the player and the host see is as
// in the same run with a log, including a chord whose write-back fails.
TEST(StartupLogEndToEnd, AnUnwritableLogChangesNothingElse) {
    HostScenario withLog;
    HostScenario withoutLog;
    for (HostScenario* scenario : {&withLog, &withoutLog}) {
        // Cycling is switched on first, since the delay chord works only while it is on. The lock,
        // 8 to 12, covers just the second chord, so one failure is logged: 250 raised to
        // DELAY=300. The third chord comes after the lock and can save.
        scenario->Ini(kPlainIni)
            .LockIni(8, 12)
            .Keys(3, 4, {kIndex, kToggle})
            .Keys(10, 11, {kIndex, kAdd})
            .Keys(15, 16, {kIndex, kAdd})
            .Slots("LL")
            .Frames(kFrames);
    }
    // Must come before the run: while a folder holds the name, no file can be created under it.
    ASSERT_TRUE(CreateDirectoryA(withoutLog.dir().File("ChromyxCars.log").c_str(), nullptr));
    const std::vector<HostRun> runs =
        RunAll(std::vector<const HostScenario*>{&withLog, &withoutLog});
    const HostRun& expected = runs[0];
    const HostRun& run = runs[1];

    // Checks the reference run itself, so that the comparisons below rest on a run in which the
    // write-back did fail.
    EXPECT_EQ(expected.logAfter, StartLines().Text(withLog.dir().path()) +
                                     "Not saved: DELAY=300 (another program has the settings "
                                     "file open; close it); it will be written with the next "
                                     "change that saves\r\n");
    EXPECT_FALSE(run.logExists);
    ASSERT_TRUE(run.report.loaded);
    EXPECT_TRUE(run.report.ended);
    EXPECT_TRUE(run.report.faults.empty());
    EXPECT_TRUE(run.report.messageBoxes.empty());
    // The loop indexes both lists by one counter, so unequal sizes must stop the test here.
    ASSERT_EQ(run.report.helpTexts.size(), expected.report.helpTexts.size());
    for (std::size_t i = 0; i < run.report.helpTexts.size(); ++i) {
        EXPECT_EQ(run.report.helpTexts[i].frame, expected.report.helpTexts[i].frame);
        EXPECT_EQ(run.report.helpTexts[i].text, expected.report.helpTexts[i].text);
    }
    // One text for each of the three chords, the one whose save failed included; without this, two
    // empty lists would pass as equal.
    EXPECT_EQ(run.report.helpTexts.size(), 3u);
    EXPECT_EQ(run.iniAfter, expected.iniAfter);
    EXPECT_EQ(run.report.siteAfterLoad, expected.report.siteAfterLoad);
}

}  // namespace
}  // namespace e2e
