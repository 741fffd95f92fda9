/*
 * Turns a StartupReport into the text of the start-up log. StartupLogText writes from the top
 * down: version, verdict, game version, hook, settings file and values, then a line for each
 * setting that was replaced or read in part, the notes on the delay and the keys, and last the
 * worker and the log's own path. The helpers return pieces without a line end, which
 * StartupLogText adds. PluginActive steers the wording of both the values and the worker line, so
 * the two agree on whether this session uses the settings. The report itself is only read.
 */
#include "src/log/startup_log.hpp"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "game/host_addresses.hpp"
#include "release/version.hpp"
#include "src/platform/decimal_text.hpp"
#include "src/keys/delay_steps.hpp"
#include "src/log/joined_text.hpp"
#include "src/log/key_notes.hpp"
#include "src/log/plugin_log.hpp"
#include "src/log/startup_verdict.hpp"
#include "src/platform/wide_text.hpp"

namespace {

// The text after the path on the "Settings file" line. The path is needed only for the too-long
// case, which tells its length beside the limit.
std::string SettingsFileText(SettingsFileState state, const std::wstring& path) {
    switch (state) {
        case SettingsFileState::kFound:
            return "found";
        case SettingsFileState::kWrittenFresh:
            return "not found, written fresh with the defaults";
        case SettingsFileState::kNotWritten:
            return "not found and could not be written: the defaults are used (README.txt, "
                   "\"Failed to create INI file\", says what to do)";
        case SettingsFileState::kFolder:
            return "is a folder, not a file: the defaults are used, and no change can be saved "
                   "until that folder is renamed or removed";
        case SettingsFileState::kNameTooLong:
            return JoinedText(
                {"its full name is too long for Windows' settings functions (",
                 ToDecimalText(static_cast<std::int32_t>(path.size())), " characters, at most ",
                 ToDecimalText(static_cast<std::int32_t>(platform::kLongestProfileName)),
                 "): the defaults are used, the file is not read and no change can be saved",
                 " (move the game to a folder with a shorter path)"});
    }
    // Reached only when the state is none of the values above, since each case returns.
    return "found";
}

// A file's full name as the system gives it, in UTF-8. A name that no text can hold (a lone
// half of a UTF-16 pair, which some file systems allow) is shown as near as can be, and said so.
std::string PathText(const std::wstring& path) {
    // The name goes to UTF-8 and back. If the result differs from the original, the conversion
    // lost something and the reader is told so.
    std::string text = NarrowText(path);
    if (WideText(text) == path) return text;
    return JoinedText({text, " (not shown exactly: its name holds characters no text can show)"});
}

// Both ends belong to the range, 0x20 to 0x7E, so a line end or other control character in a value
// cannot break up the log's lines.
constexpr unsigned char kFirstPrintable = ' ';
constexpr unsigned char kLastPrintable = '~';

// The file's text may hold any byte: the log keeps to printable ASCII.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // A plain char may be signed, which would make bytes from 0x80 up negative. As unsigned
        // values they lie above '~' and are escaped.
        const auto byte = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped as well, so that a quote inside the value is not
        // taken for its end: a"b is shown as "a\x22b".
        if (byte >= kFirstPrintable && byte <= kLastPrintable && c != '"' && c != '\\') {
            quoted += c;
        } else {
            AppendText(quoted, {"\\x", ToHexText(byte, 2)});
        }
    }
    quoted += '"';
    return quoted;
}

std::string HexAddress(std::uint32_t address) {
    return JoinedText({"0x", ToHexText(address)});
}

// Compares the names by content, not by pointer. The enable setting comes first because it is
// shown through EnabledText, while the table's settings are numbers. A key found in neither place
// gives an empty text.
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

// The result is put straight after the quoted value, which is why each text starts with a space.
std::string ReplacedReason(const ReplacedValue& value) {
    using Limits = std::numeric_limits<std::int32_t>;
    switch (value.why) {
        case ReplacedValue::Why::kTooLarge:
            return JoinedText(
                {" is too large (the largest is ", ToDecimalText(Limits::max()), ")"});
        case ReplacedValue::Why::kTooSmall:
            return JoinedText(
                {" is too far below zero (the smallest is ", ToDecimalText(Limits::min()), ")"});
        case ReplacedValue::Why::kUnusable:
            break;
    }
    // An unusable value is described by what its setting accepts: the enable key takes true or
    // false, the others a whole number.
    const bool isEnable = std::string_view(value.key) == kEnableKey.name;
    return isEnable ? " is neither true nor false" : " is not a whole number";
}

// Brings its own line end, unlike the texts the helpers return.
constexpr char kCorrectSettings[] =
    "To change a setting named above, edit ChromyxCars.ini while the game is closed; README.txt "
    "lists the key codes.\n";

// The plugin takes part in the game this session: its build is served and its call hooked.
// Otherwise the values read only would be in force.
bool PluginActive(const StartupReport& report) {
    return report.buildServed && report.callSite == injector::attach_outcome::attached;
}

std::string GameVersionText(const StartupReport& report) {
    if (report.hostBuild == 0) return "Game version: none recognised";
    return JoinedText({"Game version ", ToDecimalText(report.hostBuild), ": ",
                       report.buildServed ? "supported" : "not supported"});
}

std::string HookedText(const StartupReport& report) {
    const std::string site = HexAddress(game::kTickCallSiteAddress);
    if (report.callSite == injector::attach_outcome::attached) {
        return JoinedText({"Hooked into the game: yes (call site ", site, ")"});
    }
    // Not tried: the host event names no reference for this build.
    if (report.callSite == injector::attach_outcome::not_tried) {
        return "Hooked into the game: no, not in this game version";
    }
    return JoinedText({"Hooked into the game: no (call site ", site, ": ",
                       injector::attach_outcome_name(report.callSite), ")"});
}

// A delay below 0 works, but not as its number suggests.
std::string NegativeDelayNote(const SettingsValues& values) {
    // StartupLogText asks for this note only when the delay is below 0. Applying AddDelayStep
    // twice gives the two values shown after the current one, so the note follows any change to
    // the steps.
    const std::int32_t delay = values.delayMs;
    const std::int32_t longer = AddDelayStep(delay);
    constexpr char kNoPause[] =
        " is below 0: there is no pause between colour steps (one step per frame). ";
    return JoinedText({"Note: DELAY=", ToDecimalText(delay), kNoPause,
                       ChordText(values.keyIndex, values.keyAdd), " counts up from it (",
                       ToDecimalText(longer), ", then ", ToDecimalText(AddDelayStep(longer)),
                       ", ...), and ", ChordText(values.keyIndex, values.keySub),
                       " changes nothing below 0."});
}

std::string WorkerText(const StartupReport& report) {
    // Tested first, so a worker that failed to start is reported even when the plugin is not
    // active either. StartupVerdict weighs the two the other way round.
    if (report.cyclingUnavailable) {
        return "not started (thread creation failed); no colours change this session";
    }
    // Without the hook the game's frames never reach the worker's pass.
    if (!PluginActive(report)) {
        return "idle, as the plugin is not active; no colours change this session";
    }
    return "started";
}

}  // namespace

std::string StartupLogText(const StartupReport& report) {
    const SettingsValues& values = report.settingsLoad.values;
    // Not active: nothing read is used this session.
    const char* const inForce = PluginActive(report) ? "is in force" : "would be in force";
    // An empty path falls back to the default one. The result is kept because it is both printed
    // and measured for the too-long text, and the two must speak of the same name.
    const std::wstring settingsPath =
        report.settingsPath.empty() ? kSettingsPath : report.settingsPath;
    std::string text = JoinedText(
        {"Chromyx Cars ", kChromyxVersion, "\n", StartupVerdict(report), "\n",
         GameVersionText(report), "\n", HookedText(report), "\nSettings file ",
         PathText(settingsPath), ": ", SettingsFileText(report.settingsLoad.file, settingsPath),
         "\n", PluginActive(report) ? "Values in force: " : "Values that would be in force: ",
         kEnableKey.name, "=", EnabledText(values.enabled)});
    // These continue the line that the enable setting began; the line end follows the loop.
    for (const IntSetting& setting : kIntSettings) {
        AppendText(text, {" ", setting.key.name, "=", ToDecimalText(values.*setting.field)});
    }
    text += "\n";
    // For example, a DELAY of "abc" gives: DELAY: "abc" is not a whole number; its default ... is
    // in force.
    for (const ReplacedValue& value : report.settingsLoad.replaced) {
        AppendText(text, {value.key, ": ", Quoted(value.found), ReplacedReason(value),
                          "; its default ", DefaultText(value.key), " ", inForce, "\n"});
    }
    // The first readLength characters made the number and the rest is quoted as ignored: "250ms"
    // with a readLength of 3 was read as 250, ignoring "ms". The length must not exceed the
    // text's, or substr throws.
    for (const PartlyReadValue& value : report.settingsLoad.partlyRead) {
        AppendText(text, {"Note: ", value.key, " ", Quoted(value.found), " was read as ",
                          ToDecimalText(value.value), ", ignoring ",
                          Quoted(value.found.substr(value.readLength)), ".\n"});
    }
    // Kept in a variable because the list is both written out and, by being empty or not, helps
    // decide on the closing advice.
    const std::vector<std::string> keyNotes = KeyNotes(values);
    const bool negativeDelay = values.delayMs < 0;
    if (negativeDelay) AppendText(text, {NegativeDelayNote(values), "\n"});
    for (const std::string& note : keyNotes) AppendText(text, {note, "\n"});
    // What to do about any of them, once.
    if (negativeDelay || !keyNotes.empty() || !report.settingsLoad.replaced.empty() ||
        !report.settingsLoad.partlyRead.empty()) {
        text += kCorrectSettings;
    }

    AppendText(text, {"Colour worker: ", WorkerText(report), "\nThis log: ",
                      PathText(report.logPath.empty() ? kLogPath : report.logPath), "\n"});
    return text;
}
