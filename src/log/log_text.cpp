#include "src/log/log_text.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "game/host_addresses.hpp"
#include "plugin/host_tick_event.hpp"
#include "release/version.hpp"
#include "src/keys/delay_steps.hpp"
#include "src/keys/key_names.hpp"
#include "src/platform/decimal_text.hpp"
#include "src/platform/wide_text.hpp"

namespace {

// The plugin takes part in the game this session: its build is served and its call hooked.
// Otherwise the values read only would be in force.
bool PluginActive(const StartupReport& report) {
    return report.buildServed && report.callSite == injector::attach_outcome::attached;
}

// ---- The verdict: can cycling work this session, and if not, why not and what to do.

constexpr char kUntouched[] = " The game was left untouched.";
// The next step where the game's code could not be changed for no reason the plugin knows.
constexpr char kRestart[] =
    " Restart the game; if this line stays, another program may have changed the game's "
    "executable.";

// What the player can do where the plugin does not act: it still writes its two files there.
constexpr char kWhereNotActive[] =
    " The plugin can stay installed (here it only writes ChromyxCars.ini and this log), or be "
    "removed.";

std::string NotServedVerdict(std::int32_t hostBuild) {
    const std::string knows =
        " This release of the plugin knows game versions " + ServedBuildsText() + " only";
    if (hostBuild == 0) {
        return "Not active in this game version: no known version found." + knows +
               "; the usual cause is a changed or repacked game executable." + kUntouched +
               " With the game's original executable of version " + ServedBuildsText(" or ") +
               " the plugin works." + kWhereNotActive;
    }
    return "Not active in this game version: found version " + ToDecimalText(hostBuild) + "." +
           knows + "." + kUntouched + kWhereNotActive;
}

std::string NotHookedVerdict(injector::attach_outcome outcome) {
    switch (outcome) {
        case injector::attach_outcome::protection_refused:
            return std::string(
                       "Not active: the system refused to let the plugin change the game's "
                       "code, most likely because of a security or anti-cheat tool.") +
                   kUntouched +
                   " Allow the game in that tool and restart the game (closing an anti-cheat "
                   "tool instead may stop online play).";
        case injector::attach_outcome::not_a_relative_call:
            return std::string(
                       "Not active: another program changed the game's code first, where the "
                       "plugin hooks in.") +
                   kUntouched +
                   " To find it, take the other plugins out of the plugin loader's folder one "
                   "at a time, restarting the game each time.";
        case injector::attach_outcome::unreadable_site:
            return std::string(
                       "Not active: the game's code where the plugin hooks in could not be "
                       "read.") +
                   kUntouched + kRestart;
        default:
            return std::string("Not active: the plugin could not hook into the game.") +
                   kUntouched + kRestart;
    }
}

// Without a worker the chords still change and save the settings: only the colours stay.
std::string NoWorkerVerdict(const SettingsValues& values) {
    return "Cycling unavailable this session: the plugin could not start the part that changes "
           "the colours, so no colours change. " +
           ChordText(values.keyIndex, values.keyToggle) +
           " still switches cycling on or off, and " + ChordText(values.keyIndex, values.keyAdd) +
           " and " + ChordText(values.keyIndex, values.keySub) +
           " (while it is on) still change the delay; each change is saved for the next start. "
           "Restart the game; if this line stays, close other programs first.";
}

// Under Wine the key state of a code above 255 is that of its lowest byte: the key that code
// then acts as, or 0 where it acts as none. Windows has no key for it.
std::int32_t WineKeyOf(std::int32_t code) {
    constexpr std::int32_t kKeyStates = 256;
    if (code < kKeyStates) return 0;
    const std::int32_t key = code % kKeyStates;
    return IsKeyCode(key) ? key : 0;
}

bool PressableSomewhere(std::int32_t code) {
    return IsKeyCode(code) || WineKeyOf(code) != 0;
}

// With notes below, the line says so before anything else: the plugin works, but most likely
// not as the player meant.
std::string ReadyVerdict(const SettingsValues& values, bool notesFollow) {
    const bool on = values.enabled;
    const std::string ready = notesFollow ? "Ready, but see the notes below: " : "Ready: ";
    if (!IsKeyCode(values.keyIndex) || !IsKeyCode(values.keyToggle)) {
        const bool underWine =
            PressableSomewhere(values.keyIndex) && PressableSomewhere(values.keyToggle);
        return ready + "colour cycling is " + (on ? "on" : "off") +
               ", and the chord that switches it " + (on ? "off" : "on") + " cannot be pressed" +
               (underWine ? " on Windows." : ".");
    }
    const std::string chord = ChordText(values.keyIndex, values.keyToggle);
    if (on) return ready + "colour cycling is on; " + chord + " switches it off.";
    return ready + "colour cycling is off; press " + chord + " to switch it on.";
}

std::string Verdict(const StartupReport& report, bool notesFollow) {
    const char* const seeNotes = notesFollow ? " See the notes below." : "";
    if (!report.buildServed) return NotServedVerdict(report.hostBuild) + seeNotes;
    if (report.callSite != injector::attach_outcome::attached) {
        return NotHookedVerdict(report.callSite) + seeNotes;
    }
    if (report.cyclingUnavailable) return NoWorkerVerdict(report.settingsLoad.values) + seeNotes;
    std::string verdict = ReadyVerdict(report.settingsLoad.values, notesFollow);
    const SettingsFileState file = report.settingsLoad.file;
    if (file == SettingsFileState::kNotWritten || file == SettingsFileState::kFolder ||
        file == SettingsFileState::kNameTooLong) {
        verdict += " Changes are not saved for now: see the \"Settings file\" line.";
    }
    return verdict;
}

// ---- The detail lines.

std::string GameVersionText(const StartupReport& report) {
    if (report.hostBuild == 0) return "Game version: none recognised";
    return "Game version " + ToDecimalText(report.hostBuild) + ": " +
           (report.buildServed ? "supported" : "not supported");
}

// What the player reads first, and the detail a bug report needs in brackets.
std::string HookedText(const StartupReport& report) {
    const std::string address = "0x" + ToHexText(game::kTickCallSiteAddress);
    const std::string detail = " (for a bug report: " + address + ", " +
                               injector::attach_outcome_name(report.callSite) + ")";
    switch (report.callSite) {
        case injector::attach_outcome::attached:
            return "Hooked into the game: yes (for a bug report: " + address + ")";
        // Not tried: the host event names no reference for this build.
        case injector::attach_outcome::not_tried:
            return "Hooked into the game: no, not in this game version";
        case injector::attach_outcome::protection_refused:
            return "Hooked into the game: no, Windows did not let the plugin change the game's "
                   "code" +
                   detail;
        case injector::attach_outcome::not_a_relative_call:
            return "Hooked into the game: no, another program changed the code there first" +
                   detail;
        case injector::attach_outcome::unreadable_site:
            return "Hooked into the game: no, the game's code there could not be read" + detail;
        default:
            return "Hooked into the game: no" + detail;
    }
}

// A file's full name as the system gives it, in UTF-8. A name that no text can hold (a lone
// half of a UTF-16 pair, which some file systems allow) is shown as near as can be, and said so.
std::string PathText(const std::wstring& path) {
    std::string text = NarrowText(path);
    if (WideText(text) == path) return text;
    return text + " (not shown exactly: its name holds characters no text can show)";
}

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
            return "its full name is too long for Windows' settings functions (" +
                   ToDecimalText(static_cast<std::int32_t>(path.size())) + " characters, at most " +
                   ToDecimalText(static_cast<std::int32_t>(platform::kLongestProfileName)) +
                   "): the defaults are used, the file is not read and no change can be saved "
                   "(move the game to a folder with a shorter path)";
    }
    return "found";
}

// Whether the part of the plugin that changes the colours runs.
std::string WorkerText(const StartupReport& report) {
    if (report.cyclingUnavailable) {
        return "no, Windows could not start it, so no colours change this session (for a bug "
               "report: thread creation failed)";
    }
    // Without the hook the game's frames never reach the worker's pass.
    if (!PluginActive(report)) {
        return "no, as the plugin is not active; no colours change this session";
    }
    return "yes";
}

// A value with the key it names: "INDEX=9 (Tab)". A code no key has gets a note instead.
std::string KeyValueText(const char* name, std::int32_t code) {
    const std::string value = std::string(name) + "=" + ToDecimalText(code);
    return IsKeyCode(code) ? value + " (" + KeyNameText(code) + ")" : value;
}

std::string ValuesText(const SettingsValues& values) {
    std::string text = std::string(kEnableKey.name) + "=" + EnabledText(values.enabled);
    for (const IntSetting& setting : kIntSettings) {
        const std::int32_t value = values.*setting.field;
        text += " " + (setting.field == &SettingsValues::delayMs
                           ? std::string(setting.key.name) + "=" + ToDecimalText(value)
                           : KeyValueText(setting.key.name, value));
    }
    return text;
}

// ---- The notes on values: replaced, read in part, below 0.

// The file's text may hold any byte: the log keeps to printable ASCII.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' && byte <= '~' && c != '"' && c != '\\') {
            quoted += c;
        } else {
            quoted += "\\x" + ToHexText(byte, 2);
        }
    }
    return quoted + '"';
}

std::string DefaultText(const char* key) {
    const std::string_view name = key;
    if (name == kEnableKey.name) return EnabledText(kDefaultSettings.enabled);
    for (const IntSetting& setting : kIntSettings) {
        if (name == setting.key.name) return ToDecimalText(kDefaultSettings.*setting.field);
    }
    return {};
}

std::string ReplacedReason(const ReplacedValue& value) {
    using Limits = std::numeric_limits<std::int32_t>;
    switch (value.why) {
        case ReplacedValue::Why::kTooLarge:
            return " is too large (the largest is " + ToDecimalText(Limits::max()) + ")";
        case ReplacedValue::Why::kTooSmall:
            return " is too far below zero (the smallest is " + ToDecimalText(Limits::min()) + ")";
        case ReplacedValue::Why::kUnusable:
            break;
    }
    const bool isEnable = std::string_view(value.key) == kEnableKey.name;
    return isEnable ? " is neither true nor false" : " is not a whole number";
}

// The whole number an exponent form such as "1e3" or "2.5E2" means, when a setting can hold
// it: digits, maybe a point and more digits, then e and a whole exponent, blanks around.
std::optional<std::int32_t> ExponentFormValue(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    std::size_t at = first;
    const auto signInto = [&](std::string& into) {
        if (at < end && (text[at] == '-' || text[at] == '+')) into += text[at++];
    };
    const auto digitsInto = [&](std::string& into) {
        const std::size_t from = at;
        for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at) into += text[at];
        return at > from;
    };
    std::string number;  // the sign, then the digits before and after the point
    signInto(number);
    if (!digitsInto(number)) return std::nullopt;
    std::string fraction;
    if (at < end && text[at] == '.') {
        ++at;
        digitsInto(fraction);
    }
    if (at == end || (text[at] != 'e' && text[at] != 'E')) return std::nullopt;
    ++at;
    std::string exponentText;
    signInto(exponentText);
    if (!digitsInto(exponentText) || at != end) return std::nullopt;
    const DecimalPrefix exponent = ReadDecimalPrefix(exponentText.c_str());
    if (exponent.kind != DecimalPrefix::Kind::kNumber) return std::nullopt;
    // The point moves by the exponent; digits it leaves behind it must be zeros.
    number += fraction;
    if (number.find_first_not_of("+-0") == std::string::npos) return 0;
    std::int64_t shift =
        static_cast<std::int64_t>(exponent.value) - static_cast<std::int64_t>(fraction.size());
    for (; shift < 0 && !number.empty() && number.back() == '0'; ++shift) number.pop_back();
    constexpr std::int64_t kMostDigits = 10;  // of a 32-bit number
    if (shift < 0 || shift > kMostDigits) return std::nullopt;
    number.append(static_cast<std::size_t>(shift), '0');
    const DecimalPrefix value = ReadDecimalPrefix(number.c_str());
    if (value.kind != DecimalPrefix::Kind::kNumber) return std::nullopt;
    return value.value;
}

// What a value means to the player: a delay in milliseconds or seconds, a key by its name.
std::string MeaningText(const char* key, std::int32_t value) {
    constexpr std::int32_t kSecondMs = 1000;
    if (std::string_view(key) != kDelayKey.name) {
        return IsKeyCode(value) ? " for " + KeyNameText(value) : std::string();
    }
    if (value == kSecondMs) return " for one second";
    if (value > 0 && value % kSecondMs == 0) {
        return " for " + ToDecimalText(value / kSecondMs) + " seconds";
    }
    return value > 0 ? " for " + ToDecimalText(value) + " ms" : std::string();
}

// A number read from the start of its text, and what to write instead.
std::string PartlyReadNote(const PartlyReadValue& value) {
    std::string note = std::string("Note: ") + value.key + " " + Quoted(value.found) +
                       " was read as " + ToDecimalText(value.value) + ", ignoring " +
                       Quoted(value.found.substr(value.readLength)) + ": ";
    const std::optional<std::int32_t> meant = ExponentFormValue(value.found);
    if (!meant) return note + "write digits only.";
    return note + "write " + ToDecimalText(*meant) + MeaningText(value.key, *meant) + ".";
}

// A delay below 0 works, but not as its number suggests.
std::string NegativeDelayNote(const SettingsValues& values) {
    const std::int32_t delay = values.delayMs;
    const std::int32_t longer = AddDelayStep(delay);
    return "Note: DELAY=" + ToDecimalText(delay) +
           " is below 0: there is no pause between colour steps (one step per frame). " +
           ChordText(values.keyIndex, values.keyAdd) + " counts up from it (" +
           ToDecimalText(longer) + ", then " + ToDecimalText(AddDelayStep(longer)) +
           ", ...), and " + ChordText(values.keyIndex, values.keySub) + " changes nothing below 0.";
}

// ---- The notes on key codes a player most likely got wrong, though the plugin uses them as
// they are: codes no key has, and function keys that share a key.

// The three function keys, with what their chord does, in the file's order.
struct FunctionKey {
    const SettingKey& key;
    std::int32_t SettingsValues::*field;
    const char* lost;   // what the player cannot do without the chord
    const char* alone;  // what pressing INDEX alone does when it is this key too
};

const FunctionKey kFunctionKeys[] = {
    {kAddKey, &SettingsValues::keyAdd, "the delay cannot be made longer in game",
     "makes the delay longer while cycling is on"},
    {kSubKey, &SettingsValues::keySub, "the delay cannot be made shorter in game",
     "makes the delay shorter while cycling is on"},
    {kToggleKey, &SettingsValues::keyToggle, "cycling cannot be switched on or off in game",
     "switches cycling on or off"},
};

// A code no key has. Under Wine one above 255 acts as another key: say which.
std::string NoKeyNote(const char* name, std::int32_t code, const std::string& effect) {
    const std::string note = std::string("Note: ") + name + "=" + ToDecimalText(code) +
                             " is no key (key codes go from " + ToDecimalText(kFirstKeyCode) +
                             " to " + ToDecimalText(kLastKeyCode) + "): ";
    const std::int32_t wineKey = WineKeyOf(code);
    if (wineKey == 0) return note + effect + ".";
    const std::string keyName = KeyNameText(wineKey);
    const bool named = keyName.rfind("key ", 0) != 0;
    return note + "on Windows " + effect + ". Under Wine it acts as key code " +
           ToDecimalText(wineKey) + (named ? " (" + keyName + ")" : "") + " instead, " +
           ToDecimalText(code) + " less " + ToDecimalText(code - wineKey) + ": write " +
           ToDecimalText(wineKey) + " if that key is meant.";
}

void AddKeyCodeNotes(const SettingsValues& values, std::vector<std::string>& notes) {
    if (!IsKeyCode(values.keyIndex)) {
        notes.push_back(NoKeyNote(kIndexKey.name, values.keyIndex, "no chord can be pressed"));
    }
    for (const FunctionKey& f : kFunctionKeys) {
        const std::int32_t code = values.*f.field;
        if (IsKeyCode(code)) continue;
        notes.push_back(NoKeyNote(
            f.key.name, code,
            std::string("the chord INDEX+") + f.key.name + " cannot be pressed, so " + f.lost));
    }
}

// "Note: <name> is the same key as <sameAs> (<key>): " and then the rest.
std::string SameKeyNote(const char* name, const char* sameAs, std::int32_t code,
                        const std::string& rest) {
    return std::string("Note: ") + name + " is the same key as " + sameAs + " (" +
           KeyNameText(code) + "): " + rest;
}

// With TOGGLE on INDEX, every chord presses TOGGLE too: what the delay chords then do.
std::string DelayChordsAlsoToggle(const SettingsValues& values) {
    std::string chords;
    int count = 0;
    for (const std::int32_t code : {values.keyAdd, values.keySub}) {
        if (code == values.keyIndex || !IsKeyCode(code)) continue;
        if (count > 0 && code == values.keyAdd) continue;  // ADD and SUB on one key
        chords += (count > 0 ? " and " : "") + ChordText(values.keyIndex, code);
        ++count;
    }
    if (count == 0) return {};
    return (count > 1 ? ", and so do " : ", and so does ") + chords +
           ": a press that switches cycling on also changes the delay, one that switches it off "
           "changes nothing else";
}

void AddSharedKeyNotes(const SettingsValues& values, std::vector<std::string>& notes) {
    const std::int32_t index = values.keyIndex;
    for (const FunctionKey& f : kFunctionKeys) {
        const std::int32_t code = values.*f.field;
        if (code != index || !IsKeyCode(code)) continue;
        std::string note = SameKeyNote(f.key.name, kIndexKey.name, code,
                                       "pressing " + KeyNameText(code) + " alone " + f.alone);
        if (&f.key == &kToggleKey) note += DelayChordsAlsoToggle(values);
        notes.push_back(note + ".");
    }
    if (!IsKeyCode(index)) return;
    // Two function keys on one key: the chord runs both actions, in the order they are checked.
    const std::int32_t add = values.keyAdd;
    const std::int32_t sub = values.keySub;
    const std::int32_t toggle = values.keyToggle;
    if (add == toggle && add != index && IsKeyCode(add)) {
        notes.push_back(SameKeyNote(
            kAddKey.name, kToggleKey.name, add,
            ChordText(index, add) + " also makes the delay longer when it switches cycling on."));
    }
    if (sub == toggle && sub != index && IsKeyCode(sub)) {
        notes.push_back(SameKeyNote(
            kSubKey.name, kToggleKey.name, sub,
            ChordText(index, sub) + " also makes the delay shorter when it switches cycling on."));
    }
    if (add == sub && add != index && IsKeyCode(add)) {
        notes.push_back(SameKeyNote(kSubKey.name, kAddKey.name, add,
                                    ChordText(index, add) +
                                        " makes the delay longer and at once shorter again, so "
                                        "the two cancel out."));
    }
}

}  // namespace

void StartupReport::TakeHostFindings() {
    hostBuild = plugin::HostVersion();
    buildServed = plugin::HostTickEvent::Serves(hostBuild);
    callSite = plugin::hostTickEvent().HookOutcome();
}

std::string StartupReport::Compose() const {
    const SettingsValues& values = settingsLoad.values;
    const bool active = PluginActive(*this);
    const std::wstring settingsFile = settingsPath.empty() ? kSettingsPath : settingsPath;

    const char* const used = active ? "is used instead" : "would be used instead";
    std::vector<std::string> notes;
    for (const ReplacedValue& value : settingsLoad.replaced) {
        notes.push_back(std::string("Note: ") + value.key + " " + Quoted(value.found) +
                        ReplacedReason(value) + ": its default " + DefaultText(value.key) + " " +
                        used + ".");
    }
    for (const PartlyReadValue& value : settingsLoad.partlyRead) {
        notes.push_back(PartlyReadNote(value));
    }
    if (values.delayMs < 0) notes.push_back(NegativeDelayNote(values));
    AddKeyCodeNotes(values, notes);
    AddSharedKeyNotes(values, notes);

    std::string text = std::string("Chromyx Cars ") + kChromyxVersion + "\n";
    text += Verdict(*this, !notes.empty()) + "\n";
    text += GameVersionText(*this) + "\n";
    text += HookedText(*this) + "\n";
    text += "Settings file " + PathText(settingsFile) + ": " +
            SettingsFileText(settingsLoad.file, settingsFile) + "\n";
    // Not active: nothing read is used this session.
    text += active ? "Settings in use: " : "Settings that would be used: ";
    text += ValuesText(values) + "\n";
    for (const std::string& note : notes) text += note + "\n";
    // What to do about any of them, once.
    if (!notes.empty()) {
        text +=
            "To change a setting named above, edit ChromyxCars.ini while the game is closed; "
            "README.txt lists the key codes.\n";
    }

    text += "Colour cycling can run: " + WorkerText(*this) + "\n";
    text += "This log: " + PathText(logPath.empty() ? kLogPath : logPath) + "\n";
    return text;
}

// The builds the host event hooks, from its own list.
std::string ServedBuildsText(const char* beforeLast) {
    constexpr auto kBuilds = plugin::HostTickEvent::ServedBuilds();
    std::string text;
    std::size_t named = 0;
    for (const std::int64_t build : kBuilds) {
        if (named > 0) text += named + 1 == kBuilds.size() ? beforeLast : ", ";
        text += ToDecimalText(static_cast<std::int32_t>(build));
        ++named;
    }
    return text;
}

std::string ChordText(std::int32_t indexKey, std::int32_t functionKey) {
    if (indexKey == functionKey) return KeyNameText(indexKey);
    return KeyNameText(indexKey) + "+" + KeyNameText(functionKey);
}

std::string LaterCopyText(const std::wstring& modulePath) {
    return std::string(
               "Another copy of Chromyx Cars is already loaded in this game, so this copy "
               "did nothing. Close the game and remove this copy: ") +
           PathText(modulePath) + " (version " + kChromyxVersion + "; the copy that acts writes " +
           kLogFileName + ", which names its version).";
}
