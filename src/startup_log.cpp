/*
 * Builds the plugin's log text from facts already gathered and opens no file itself.
 * StartupLogText puts the verdict first, then the build, call site, settings, key notes, worker
 * and log path, and the small helpers above it each word one of these parts. NotSavedLogLine
 * stands apart: it words one failed save by the cause of its system error. Line ends are plain
 * "\n" throughout.
 */
#include "src/startup_log.hpp"

#include <limits>
#include <string_view>

#include "game/host_addresses.hpp"
#include "release/version.hpp"
#include "src/decimal_text.hpp"
#include "src/joined_text.hpp"
#include "src/key_notes.hpp"
#include "src/plugin_log.hpp"
#include "src/startup_verdict.hpp"
#include "src/wide_text.hpp"

namespace {

std::string CallSiteText(injector::attach_outcome outcome) {
    if (outcome == injector::attach_outcome::attached) return "diverted";
    // Not tried: the event names no reference for this build.
    if (outcome == injector::attach_outcome::not_tried) return "not diverted, build not served";
    // Every other outcome is a failure, named by its own text.
    return JoinedText({"not diverted, ", injector::attach_outcome_name(outcome)});
}

// The path serves only the too-long case, which tells its length, so it has to be the same path
// the log line shows.
std::string SettingsFileText(SettingsFileState state, const std::wstring& path) {
    switch (state) {
        case SettingsFileState::kFound:
            return "found";
        case SettingsFileState::kWrittenFresh:
            return "not found, written fresh with the defaults";
        case SettingsFileState::kNotWritten:
            return "not found, could not be written; defaults in force";
        case SettingsFileState::kFolder:
            return "is a folder, not a file; defaults in force and no change is saved (rename or "
                   "remove that folder)";
        case SettingsFileState::kNameTooLong:
            return JoinedText(
                {"its full name is too long for Windows' settings functions (",
                 ToDecimalText(static_cast<std::int32_t>(path.size())), " characters, at most ",
                 ToDecimalText(static_cast<std::int32_t>(platform::kLongestProfileName)),
                 "); defaults in force, the file is not read and no change is saved",
                 " (move the game to a folder with a shorter path)"});
    }
    // Reached only by a value outside the enum, since each listed state returns above.
    return "found";
}

// A file's full name as the system gives it, in UTF-8. A name that no text can hold (a lone
// half of a UTF-16 pair, which some file systems allow) is shown as near as can be, and said so.
std::string PathText(const std::wstring& path) {
    // Converted there and back: a name with a lone surrogate does not survive the round trip, so a
    // difference here marks the text as inexact.
    std::string text = Utf8Text(path);
    if (Utf16Text(text) == path) return text;
    return JoinedText({text, " (not shown exactly: its name holds characters no text can show)"});
}

// Printable ASCII runs from 0x20 to 0x7E, so tabs, line ends and DEL fall outside and a quoted
// value cannot break its log line in two.
constexpr unsigned char kFirstPrintable = ' ';
constexpr unsigned char kLastPrintable = '~';

// Upper-case hexadecimal digits of value, at least minDigits of them.
std::string HexDigits(std::uint32_t value, int minDigits) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    constexpr std::uint32_t kRadix = 16;
    std::string digits;
    // The body runs before the test, so zero still gives a digit. Digits come lowest first and go
    // in at the front: 10 with minDigits 2 gives "A", then "0A".
    do {
        digits.insert(digits.begin(), kDigits[value % kRadix]);
        value /= kRadix;
    } while (value != 0 || static_cast<int>(digits.size()) < minDigits);
    return digits;
}

// The file's text may hold any byte: the log keeps to printable ASCII.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Plain char may be signed: without this cast the byte 0xE9 could widen to a negative
        // number and print as FFFFFFE9.
        const auto byte = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped as well, so a \x in the log is always an escape
        // and an inner quote never looks like the closing one: a"b becomes "a\x22b".
        if (byte >= kFirstPrintable && byte <= kLastPrintable && c != '"' && c != '\\') {
            quoted += c;
        } else {
            AppendText(quoted, {"\\x", HexDigits(byte, 2)});
        }
    }
    quoted += '"';
    return quoted;
}

std::string HexAddress(std::uint32_t address) {
    return JoinedText({"0x", HexDigits(address, 1)});
}

// Looks the key up by name alone, which is enough because the six names differ across both
// sections. An unknown name gives empty text.
std::string DefaultText(const char* key) {
    const std::string_view name = key;
    if (name == kEnableKey.name) return EnabledText(kDefaultSettings.enabled);
    for (const IntSetting& setting : kIntSettings) {
        if (name == setting.key.name) {
            return ToDecimalText(kDefaultSettings.*setting.field);
        }
    }
    return {};
}

// Each reason starts with a blank because it follows the quoted value directly in the log line.
std::string ReplacedReason(const ReplacedValue& value) {
    using Limits = std::numeric_limits<std::int32_t>;
    switch (value.why) {
        case ReplacedValue::Why::kTooLarge:
            return JoinedText(
                {" is too large (the largest is ", ToDecimalText(Limits::max()), ")"});
        case ReplacedValue::Why::kTooSmall:
            return JoinedText(
                {" is too far below zero (the smallest is ", ToDecimalText(Limits::min()), ")"});
        // Leaves the switch because the wording depends on the key: ENABLE takes two words, the
        // others a number.
        case ReplacedValue::Why::kUnusable:
            break;
    }
    const bool isEnable = std::string_view(value.key) == kEnableKey.name;
    return isEnable ? " is neither true nor false" : " is not a whole number";
}

// A failed thread is told first, even when the call site was not diverted either.
std::string WorkerText(const StartupFacts& facts) {
    if (!facts.workerStarted) {
        return "not started (thread creation failed); no colours change this session";
    }
    // Without the hook the game's frames never reach the worker's pass.
    if (facts.callSite != injector::attach_outcome::attached) {
        return "idle, as the plugin is not active; no colours change this session";
    }
    return "started";
}

}  // namespace

// Each part ends its own line, so a part with nothing to say, such as an empty list of replaced
// values, leaves no blank line behind.
std::string StartupLogText(const StartupFacts& facts) {
    std::string text = JoinedText(
        {"Chromyx Cars ", kChromyxVersion, "\n", StartupVerdict(facts), "\nHost build: "});
    // Zero stands for no matching build, so it is never printed as a number.
    if (facts.hostBuild == 0) {
        text += "none matched";
    } else {
        text += ToDecimalText(facts.hostBuild);
    }
    text += facts.buildServed ? ", served\n" : ", not served\n";

    // An empty path falls back to the relative default name, so the line still names a file and
    // the length told for a long name belongs to the name shown.
    const std::wstring settingsPath =
        facts.settingsPath.empty() ? kSettingsPath : facts.settingsPath;

    // Ends without a line end: the loop below adds the integer keys to the same line. The defaults
    // read "ENABLE=false DELAY=250 INDEX=9 ADD=69 SUB=81 TOGGLE=82".
    AppendText(text,
               {"Call site ", HexAddress(game::kTickCallSiteAddress), ": ",
                CallSiteText(facts.callSite), "\nSettings file ", PathText(settingsPath), ": ",
                SettingsFileText(facts.settingsFile, settingsPath),
                "\nValues in force: ", kEnableKey.name, "=", EnabledText(facts.values.enabled)});
    for (const IntSetting& setting : kIntSettings) {
        AppendText(text, {" ", setting.key.name, "=", ToDecimalText(facts.values.*setting.field)});
    }
    text += "\n";
    // One line for each value not used, for example: DELAY: "abc" is not a whole number; its
    // default 250 is in force.
    for (const ReplacedValue& value : facts.replaced) {
        AppendText(text, {value.key, ": ", Quoted(value.found), ReplacedReason(value),
                          "; its default ", DefaultText(value.key), " is in force\n"});
    }
    for (const PartlyReadValue& value : facts.partlyRead) {
        // readLength splits the found text and must not exceed its size, or substr throws. "1e3"
        // with readLength 1 is logged as read as 1, ignoring "e3".
        AppendText(text, {"Note: ", value.key, " ", Quoted(value.found), " was read as ",
                          ToDecimalText(value.value), ", ignoring ",
                          Quoted(value.found.substr(value.readLength)), ".\n"});
    }
    for (const std::string& note : KeyNotes(facts.values)) AppendText(text, {note, "\n"});

    AppendText(text, {"Colour worker: ", WorkerText(facts), "\nThis log: ",
                      PathText(facts.logPath.empty() ? kLogPath : facts.logPath), "\n"});
    return text;
}

// Gives a single line without a line end, which the caller has to add if more text follows. The
// parenthesis opened here is closed after the switch, so each case must break rather than return.
std::string NotSavedLogLine(const SettingKey& key, const std::string& value,
                            platform::SystemError error) {
    std::string line = JoinedText({"Not saved: ", key.name, "=", value, " ("});
    // Chosen by cause, not by the raw error, so different system errors with the same remedy share
    // one text.
    switch (platform::CauseOf(error)) {
        case platform::ErrorCause::kInUse:
            line +=
                "another program has the settings file open; close it, then use the chord "
                "again";
            break;
        case platform::ErrorCause::kDenied:
            line +=
                "Windows refused access to the settings file; untick Read-only in its "
                "Properties or put the game in a folder you may change, then use the chord "
                "again";
            break;
        case platform::ErrorCause::kDiskFull:
            line += "the disk is full; free some space on it, then use the chord again";
            break;
        case platform::ErrorCause::kFolder:
            line +=
                "a folder has the settings file's name; rename or remove that folder, then "
                "use the chord again";
            break;
        case platform::ErrorCause::kNameTooLong:
            line +=
                "the settings file's full name is too long for Windows; move the game to a folder "
                "with a shorter path";
            break;
        // No specific remedy is known for these two, so they alone show the error number.
        case platform::ErrorCause::kMissing:
        case platform::ErrorCause::kOther:
            AppendText(line, {"the settings file could not be written, system error ",
                              std::to_string(error), "; use the chord again"});
            break;
    }
    line += ')';
    return line;
}
