/*
 * Chooses the one-sentence-or-more conclusion that stands near the top of the log, and words the
 * key chords and game versions that the log's texts share. StartupVerdict tests the conditions for
 * cycling in turn: a served build, a hooked call, a running worker. The first that fails picks the
 * verdict; if none does, ReadyVerdict tells whether cycling is on and how to switch it. The texts
 * carry no line end, as StartupLogText adds it.
 */
#include "src/log/startup_verdict.hpp"

#include "plugin/host_tick_event.hpp"
#include "src/platform/decimal_text.hpp"
#include "src/log/joined_text.hpp"
#include "src/keys/key_names.hpp"

namespace {

constexpr char kUntouched[] = " The game was left untouched.";
// The next step where the game's code could not be changed for no reason the plugin knows.
constexpr char kRestart[] =
    " Restart the game; if this line stays, another program may have changed the game's "
    "executable.";

// Build 0 means that no build matched, so the text then names no number. Otherwise the number
// found is shown beside the versions that would work.
std::string NotServedVerdict(std::int32_t hostBuild) {
    std::string text = "Not active in this game version: ";
    if (hostBuild == 0) {
        text += "no known version found";
    } else {
        AppendText(text, {"found version ", ToDecimalText(hostBuild)});
    }
    constexpr char kStaysInstalled[] =
        " It can stay installed and does nothing here; remove it, or use a release of the plugin "
        "made for this version.";
    AppendText(text, {"; the plugin works with game versions ", ServedBuildsText(), " only.",
                      kUntouched, kStaysInstalled});
    return text;
}

// Each outcome with a likely cause gets advice of its own. StartupVerdict handles attached before
// calling this, so that outcome does not arrive here.
std::string NotHookedVerdict(injector::attach_outcome outcome) {
    switch (outcome) {
        case injector::attach_outcome::protection_refused:
            return JoinedText(
                {"Not active: the system refused to let the plugin change the game's code, most "
                 "likely because of a security or anti-cheat tool.",
                 kUntouched,
                 " Allow the game in that tool and restart the game (closing an anti-cheat tool "
                 "instead may stop online play)."});
        case injector::attach_outcome::not_a_relative_call:
            return JoinedText(
                {"Not active: another program changed the game's code first, where the plugin "
                 "hooks in (it found no five-byte call there).",
                 kUntouched,
                 " To find it, take the other plugins out of the plugin loader's folder one at a "
                 "time, restarting the game each time."});
        case injector::attach_outcome::unreadable_site:
            return JoinedText(
                {"Not active: the game's code where the plugin hooks in could not be read.",
                 kUntouched, kRestart});
        // Takes every outcome without a case of its own, so a newly added one still gets a usable
        // verdict.
        default:
            return JoinedText(
                {"Not active: the plugin could not hook into the game.", kUntouched, kRestart});
    }
}

// Without a worker the chords still change and save the settings: only the colours stay.
std::string NoWorkerVerdict(const SettingsValues& values) {
    constexpr char kNoColours[] =
        "Cycling unavailable this session: the plugin could not start its colour worker, so no "
        "colours change. ";
    constexpr char kStillSaved[] =
        " (while it is on) still change the delay; each change is saved for the next start. "
        "Restart the game; if this line stays, close other programs first.";
    return JoinedText({kNoColours, ChordText(values.keyIndex, values.keyToggle),
                       " still switches cycling on or off, and ",
                       ChordText(values.keyIndex, values.keyAdd), " and ",
                       ChordText(values.keyIndex, values.keySub), kStillSaved});
}

// Only the switching chord is tested here. Its name is built after both codes pass IsKeyCode;
// otherwise the text points to the notes that StartupLogText writes further down.
std::string ReadyVerdict(const SettingsValues& values) {
    const bool chordWorks = IsKeyCode(values.keyIndex) && IsKeyCode(values.keyToggle);
    if (!chordWorks) {
        return JoinedText({"Ready: colour cycling is ", values.enabled ? "on" : "off",
                           ", and the chord that switches it ", values.enabled ? "off" : "on",
                           " cannot be pressed (see the notes below)."});
    }
    const std::string chord = ChordText(values.keyIndex, values.keyToggle);
    if (values.enabled)
        return JoinedText({"Ready: colour cycling is on; ", chord, " switches it off."});
    return JoinedText({"Ready: colour cycling is off; press ", chord, " to switch it on."});
}

}  // namespace

// The builds the host event hooks, from its own list.
std::string ServedBuildsText() {
    // The list comes from the host event itself, so this text changes along with the builds it
    // serves.
    constexpr auto kBuilds = plugin::HostTickEvent::ServedBuilds();
    std::string text;
    std::size_t named = 0;
    for (const std::int64_t build : kBuilds) {
        // The separator goes before each build but the first, and the last one gets " and ": three
        // builds read as "1, 2 and 3", two as "1 and 2".
        if (named > 0) text += named + 1 == kBuilds.size() ? " and " : ", ";
        text += ToDecimalText(static_cast<std::int32_t>(build));
        ++named;
    }
    return text;
}

std::string ChordText(std::int32_t indexKey, std::int32_t functionKey) {
    if (indexKey == functionKey) return KeyNameText(indexKey);
    return JoinedText({KeyNameText(indexKey), "+", KeyNameText(functionKey)});
}

// The order matters: a hook is only worth judging in a served build, and a missing worker only
// where the hook is in place. With the tests swapped, the player could be told to restart the game
// when its version is the real obstacle.
std::string StartupVerdict(const StartupReport& report) {
    if (!report.buildServed) return NotServedVerdict(report.hostBuild);
    if (report.callSite != injector::attach_outcome::attached) {
        return NotHookedVerdict(report.callSite);
    }
    if (report.cyclingUnavailable) return NoWorkerVerdict(report.settingsLoad.values);
    std::string verdict = ReadyVerdict(report.settingsLoad.values);
    const SettingsFileState file = report.settingsLoad.file;
    if (file == SettingsFileState::kNotWritten || file == SettingsFileState::kFolder ||
        file == SettingsFileState::kNameTooLong) {
        // Added where the file could be neither read nor written at the start. It quotes the label
        // "Settings file" from StartupLogText, so the two wordings must change together.
        verdict += " Changes are not saved for now: see the \"Settings file\" line.";
    }
    return verdict;
}
