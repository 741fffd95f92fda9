/*
 * Prints a running account of the demo: the call site before and after loading, key presses, help
 * texts, settings and paint colours. BeforeLoad() must precede Loaded(), which compares the call
 * site with the bytes saved there. BeforeFrame() announces or presses keys, while Frame() detects
 * colour steps and leaves it to ShowRow() to limit how often a row appears. Event() prints
 * messages above the live row, if there is one. With the demo off, these steps return at once.
 */
#include "simhost/demo_view.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "simhost/call_target.hpp"
#include "simhost/clock.hpp"
#include "simhost/demo_text.hpp"

namespace simhost {
namespace {

constexpr std::int64_t kShowEveryMicros = 100000;   // at most ten row updates a second
constexpr std::int64_t kClockEveryMicros = 500000;  // the live row's clock, without a step
constexpr const char* kSettingsFile = "ChromyxCars.ini";
// Returns to the first column and erases the whole line, so a shorter row leaves no remains of a
// longer one.
constexpr const char* kClearLine = "\r\x1b[2K";
constexpr const char* kDimCode = "\x1b[2m";
constexpr const char* kBoldCode = "\x1b[1m";
constexpr const char* kPlainCode = "\x1b[0m";
constexpr const char* kRedCode = "\x1b[1;31m";

std::string SiteBytes(const std::uint8_t* site) {
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X", site[0], site[1], site[2], site[3],
                  site[4]);
    return text;
}

// Where the CALL at the call site leads.
const char* CallTarget(const std::uint8_t* site, HMODULE plugin) {
    switch (OwnerOfCallAt(site, plugin)) {
        case CallOwner::NoCall:
            return "no CALL";
        case CallOwner::Plugin:
            return "CALL to the plugin";
        case CallOwner::Host:
            return "CALL to host code";
        case CallOwner::Other:
            break;
    }
    return "CALL to another module";
}

// An empty directory gives the bare name, which means the current directory; a separator is added
// only where the directory does not end in one.
std::string FileInDirectory(const std::string& directory, const char* name) {
    if (directory.empty()) return name;
    const char last = directory.back();
    return directory + (last == '\\' || last == '/' ? "" : "\\") + name;
}

// A missing file, section or key reads as "(none)", and a value longer than 63 characters is cut.
std::string Setting(const std::string& path, const char* section, const char* key) {
    char value[64] = {};
    GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, path.c_str());
    return value;
}

}  // namespace

// Without colour the code strings are empty, so the printing code can insert them unconditionally.
// They are chosen by colour_, which the class must therefore declare ahead of them: members are
// initialised in declaration order.
DemoView::DemoView(const Options& options, const VehicleWorld& world, const KeyboardScript& keys)
    : on_(options.demo),
      live_(options.demoLive),
      colour_(!options.demoPlain),
      dim_(colour_ ? kDimCode : ""),
      bold_(colour_ ? kBoldCode : ""),
      plain_(colour_ ? kPlainCode : ""),
      red_(colour_ ? kRedCode : ""),
      options_(options),
      world_(world),
      keys_(keys) {
    if (!on_) return;
    // The callback holds this, so the view must stay at its address for as long as helpTexts_ can
    // call it.
    helpTexts_.emplace([this](const char* text) { HelpText(text); });
    startMicros_ = NowMicros();
    // Plain "\n" line ends, also in a file; output goes out line by line as it happens.
    _setmode(_fileno(stdout), _O_BINARY);
    if (!options.demoScript.empty()) script_ = std::make_unique<DemoScript>(options.demoScript);
}

std::string DemoView::OffNote(const std::vector<int>& keys) const {
    // cyclingOn_ is the view's own idea of the plugin's state: read from the settings in Loaded(),
    // then followed through the help texts.
    if (cyclingOn_ || !IsDelayChord(keys)) return "";
    return std::string("  ") + dim_ +
           "(no effect while cycling is off: the delay changes only while it is on)" + plain_;
}

std::int64_t DemoView::ElapsedMicros() const {
    return NowMicros() - startMicros_;
}

std::string DemoView::Stamp() const {
    char stamp[24];
    // The width of five keeps the rows aligned up to 99.99 s. In colour, a stamp at 600.00 s takes
    // 19 of the 23 characters that fit.
    std::snprintf(stamp, sizeof stamp, "%s[%5.2f s]%s ", dim_.c_str(),
                  static_cast<double>(ElapsedMicros()) / 1e6, plain_.c_str());
    return stamp;
}

void DemoView::Event(const std::string& line) {
    // Held over clearing, printing and redrawing, so that a line from another thread cannot land
    // between them.
    const std::lock_guard<std::mutex> lock(output_);
    // The message overwrites the live row, which is then drawn again on the line below.
    if (live_ && rowOnScreen_) {
        std::printf("%s%s\n", kClearLine, line.c_str());
        DrawLiveRow();
    } else {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

void DemoView::BeforeLoad(const std::uint8_t* callSite) {
    if (!on_) return;
    std::memcpy(siteBefore_.data(), callSite, siteBefore_.size());
    if (options_.build == 0) {
        std::printf("%sSimulated host of no known build%s\n", bold_.c_str(), plain_.c_str());
    } else {
        std::printf(
            "%sSimulated host, build %d%s (its code carries the probe bytes of that build)\n",
            bold_.c_str(), static_cast<int>(options_.build), plain_.c_str());
    }
    Event(Stamp() + "call site 0x53E981 before loading: " + SiteBytes(callSite) + " (" +
          CallTarget(callSite, nullptr) + ")");
    const std::string settings = FileInDirectory(options_.workDir, kSettingsFile);
    if (GetFileAttributesA(settings.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Event(Stamp() + "no " + kSettingsFile + " in the folder yet");
    }
    Event(Stamp() + "loading " + options_.pluginPath);
}

void DemoView::Loaded(const std::uint8_t* callSite, HMODULE plugin) {
    if (!on_) return;
    if (plugin == nullptr) {
        Event(Stamp() + red_ + "the plugin did NOT load" + plain_ + " (the report has the error)");
        return;
    }
    // Changed bytes alone are not enough: the site must now hold an E8 CALL. If it held one
    // before, a different target counts as diverted.
    const bool diverted =
        std::memcmp(siteBefore_.data(), callSite, siteBefore_.size()) != 0 && callSite[0] == 0xE8;
    Event(Stamp() + "call site 0x53E981 after loading:  " + SiteBytes(callSite) + " (" +
          CallTarget(callSite, plugin) + ")");
    if (diverted) {
        Event(Stamp() + bold_ + "the plugin recognised host build " +
              std::to_string(options_.build) + " and diverted the call site" + plain_);
    } else {
        Event(Stamp() + bold_ + "the call site is unchanged" + plain_ +
              ": no chord will work (the plugin's log says why)");
    }
    ShowSettings();
    // What the plugin read at start: on only for exactly "true".
    char full[MAX_PATH] = {};
    if (GetFullPathNameA(kSettingsFile, MAX_PATH, full, nullptr) != 0) {
        // Without a settings file this reads "(none)", so cycling counts as off.
        cyclingOn_ = Setting(full, "CHROMYX", "ENABLE") == "true";
    }
    if (script_ != nullptr && script_->interactive()) {
        Event(std::string("  Your keys: ") + bold_ + "t" + plain_ + " = Tab+R (on/off), " + bold_ +
              "e" + plain_ + " = Tab+E (slower), " + bold_ + "q" + plain_ + " = Tab+Q (faster), " +
              bold_ + "x" + plain_ + " = quit");
    }
}

void DemoView::ShowSettings() {
    char full[MAX_PATH] = {};
    // The plugin's file in the current directory; a bare name would send the profile
    // functions to the Windows directory.
    if (GetFullPathNameA(kSettingsFile, MAX_PATH, full, nullptr) == 0) return;
    if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
        Event(Stamp() + kSettingsFile + ": none");
        return;
    }
    Event(Stamp() + kSettingsFile + " says ENABLE=" + Setting(full, "CHROMYX", "ENABLE") +
          " DELAY=" + Setting(full, "CHROMYX", "DELAY"));
}

// Returns false once the script is over and the host should stop; without a demo or a script it is
// always true.
bool DemoView::BeforeFrame(std::int32_t frame) {
    if (!on_) return true;
    if (script_ == nullptr) {
        // Keys from --keys: announce each change.
        const std::vector<int> keys = keys_.KeysDown(frame);
        if (keys != lastKeys_) {
            Event(Stamp() + (keys.empty() ? "keys released"
                                          : "keys down: " + KeyNames(keys) + OffNote(keys)));
            lastKeys_ = keys;
        }
        return true;
    }
    const DemoScript::Moment moment = script_->At(ElapsedMicros() / 1000);
    // Handled ahead of the press, as one late frame can bring both. Reading the file at the
    // release shows what it holds after the chord was pressed.
    if (moment.released != nullptr) ShowSettings();
    if (moment.pressed != nullptr) {
        Event(Stamp() + "pressing " + bold_ + KeyNames(moment.pressed->keys) + plain_ + "  (" +
              moment.pressed->meaning + ")" + OffNote(moment.pressed->keys));
    }
    // Starting from zeros lets go of each key that is no longer in keysDown; 0x80 is the bit that
    // marks a key as down. SetKeyboardState changes the table of the calling thread, so this must
    // run on the thread whose key state is to be read.
    BYTE state[256] = {};
    for (int key : moment.keysDown) state[key & 0xFF] = 0x80;
    SetKeyboardState(state);
    return !moment.over;
}

std::string DemoView::Row() const {
    std::string row = "cars:";
    for (std::size_t slot = 0; slot < world_.slots(); ++slot) {
        row += "  ";
        // A negative flag marks a free slot. Its text is seven columns wide, like a painted cell,
        // so the cars to its right stay in place.
        row += world_.flag(slot) < 0 ? std::string("(free) ")
                                     : PaintCell(world_.colours(slot)[0], colour_);
    }
    return row;
}

std::string DemoView::StepNote() const {
    // A negative gap means none has been measured yet, which takes two colour steps.
    if (lastStepGapMicros_ < 0) return "";
    char note[32];
    const std::int64_t sinceLast = ElapsedMicros() - lastStepMicros_;
    // With steps 250 ms apart the note stays at "every 250 ms" until more than 2 * 250 + 100 = 600
    // ms pass without one, and then counts the time since the last step. The margin keeps a single
    // late step from changing the note.
    if (sinceLast > 2 * lastStepGapMicros_ + kShowEveryMicros) {
        std::snprintf(note, sizeof note, " none for %.1f s", static_cast<double>(sinceLast) / 1e6);
    } else {
        // Adding 500 rounds to the nearest millisecond: 249600 microseconds show as 250.
        std::snprintf(note, sizeof note, " every %d ms",
                      static_cast<int>((lastStepGapMicros_ + 500) / 1000));
    }
    return dim_ + std::string(note) + plain_;
}

void DemoView::Frame(std::int32_t) {
    if (!on_) return;
    std::vector<std::uint8_t> colours;
    for (std::size_t slot = 0; slot < world_.slots(); ++slot) {
        // A free slot counts as 0, so a car that appears or leaves is a step too, unless its
        // colour is 0.
        colours.push_back(world_.flag(slot) < 0 ? 0 : world_.colours(slot)[0]);
    }
    const std::int64_t now = ElapsedMicros();
    const bool first = lastShownMicros_ < 0;
    if (colours != lastColours_) {
        // The colours of the first frame are the starting point, not a step. Later, the gap is
        // taken before lastStepMicros_ moves on.
        if (!first) {
            ++unshownSteps_;
            if (lastStepMicros_ >= 0) lastStepGapMicros_ = now - lastStepMicros_;
            lastStepMicros_ = now;
        }
        lastColours_ = colours;
    }
    // Runs without a new step as well: ShowRow() keeps the live clock going and catches up on
    // steps it held back earlier.
    ShowRow(first);
}

// The caller must hold output_; it is not locked here because Event() and ShowRow() already have
// it, and a std::mutex cannot be locked twice by one thread.
void DemoView::DrawLiveRow() {
    std::printf("%s%s%s%s", kClearLine, Stamp().c_str(), Row().c_str(), StepNote().c_str());
    std::fflush(stdout);
}

void DemoView::ShowRow(bool force) {
    const std::int64_t now = ElapsedMicros();
    // Steps held back here stay counted in unshownSteps_ until a later frame or Finished() shows
    // them.
    if (!force && now - lastShownMicros_ < kShowEveryMicros) return;
    if (live_) {
        // With no new step the row is redrawn only for its clock, every half second.
        if (!force && unshownSteps_ == 0 && now - lastShownMicros_ < kClockEveryMicros) return;
        const std::lock_guard<std::mutex> lock(output_);
        DrawLiveRow();
        // From now on Event() has a row to clear and redraw.
        rowOnScreen_ = true;
    } else {
        // A line per colour step; should steps come faster than lines may, one per batch.
        if (!force && unshownSteps_ == 0) return;
        std::string note = StepNote();
        if (unshownSteps_ > 1) note += " (" + std::to_string(unshownSteps_) + " steps)";
        Event(Stamp() + Row() + note);
    }
    unshownSteps_ = 0;
    lastShownMicros_ = now;
}

void DemoView::HelpText(const char* text) {
    if (!on_) return;
    // Switching on shows ENABLED, or says cycling is unavailable; switching off, DISABLED.
    const std::string shown = text;
    // "DISABLED" does not contain "ENABLED", so switching off cannot match here. Any text that
    // fits neither test leaves the state as it was.
    if (shown.find("ENABLED") != std::string::npos ||
        shown.find("cycling unavailable") != std::string::npos) {
        cyclingOn_ = true;
    } else if (shown.find("DISABLED") != std::string::npos) {
        cyclingOn_ = false;
    }
    // The text appears twice: rendered as the player would see it, then raw in quotes with its
    // colour codes.
    Event(Stamp() + "help text: " + bold_ + RenderedHelpText(text, colour_) + "  " + dim_ + "\"" +
          text + "\"" + plain_);
}

void DemoView::Finished(std::int32_t frames) {
    if (!on_) return;
    if (live_) {
        // Forced, so the last steps show despite the rate limit. ShowRow() takes output_ itself
        // and so has to finish before the lock below.
        ShowRow(true);
        const std::lock_guard<std::mutex> lock(output_);
        std::printf("\n");
        // The newline leaves the last row standing, and clearing the flag makes the closing
        // message print below it, not over it.
        rowOnScreen_ = false;
    } else if (unshownSteps_ > 0) {
        ShowRow(true);
    }
    Event(Stamp() + "host stops after " + std::to_string(frames) + " frames and exits");
}

}  // namespace simhost
