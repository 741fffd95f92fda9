/*
 * Turns the text report of one host run into a HostReport. ParseHostReport keeps each line of the
 * text in lines, then looks its first word up in kLineKinds and calls the reader found there. The
 * reader goes on with the same stream, just past that word, so it has to take the fields in the
 * order they were written. Lines are handled in text order: the lists keep that order, and a
 * repeated load line overwrites the earlier result.
 */
#include "tests/e2e/host_report.hpp"

#include <sstream>

namespace e2e {
namespace {

// Takes what is left of the line with its inner spaces, which >> would split at; empty if nothing
// is left.
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

// Joins words with single spaces up to the one that starts with "target=": "90 90 target=abc"
// returns "90 90" and sets target to "abc". Without such a word, target stays as the caller passed
// it.
std::string SiteBytes(std::istringstream& in, std::string& target) {
    std::string bytes;
    std::string word;
    while (in >> word) {
        if (word.rfind("target=", 0) == 0) {
            target = word.substr(7);
            break;
        }
        bytes += (bytes.empty() ? "" : " ") + word;
    }
    return bytes;
}

void ReadStart(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    std::string word;
    while (in >> word) {
        if (word.rfind("base=", 0) == 0) report.base = word.substr(5);
    }
}

void ReadSite(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    std::string when;
    std::string target;
    in >> when;
    const std::string bytes = SiteBytes(in, target);
    if (when == "before") report.siteBefore = bytes;
    if (when == "after_load") {
        report.siteAfterLoad = bytes;
        report.siteTargetAfterLoad = target;
    }
    if (when == "at_exit") report.siteAtExit = bytes;
}

void ReadLoad(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    std::string result;
    in >> result;
    report.loaded = result == "ok";
}

void ReadHelp(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    HelpText help;
    std::string thread;
    in >> help.frame >> thread >> help.args[0] >> help.args[1] >> help.args[2];
    help.onMainThread = thread == "main";
    help.text = Rest(in);
    report.helpTexts.push_back(help);
}

void ReadPlayerLookup(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    PlayerLookup lookup;
    std::string thread;
    int found = 0;
    in >> lookup.frame >> thread >> lookup.argument >> found;
    lookup.onMainThread = thread == "main";
    lookup.found = found != 0;
    report.playerLookups.push_back(lookup);
}

void ReadColour(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    ColourChange change;
    std::string where;
    in >> change.frame >> change.micros >> where >> change.slot;
    for (int& colour : change.colours) in >> colour;
    // Both call times may be missing at the line's end. Each goes through a local, so a missing
    // one leaves the field at its default; once the first read fails, the stream stays failed and
    // the second is skipped too.
    long long callStart = 0;
    if (in >> callStart) change.callStartMicros = callStart;
    long long previousCallStart = 0;
    if (in >> previousCallStart) change.previousCallStartMicros = previousCallStart;
    change.insideHookedCall = where == "in";
    report.colourChanges.push_back(change);
}

void ReadFrameTime(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    FrameTime time;
    in >> time.frame >> time.callStartMicros >> time.callEndMicros;
    report.frameTimes.push_back(time);
}

void ReadWait(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    long long micros = 0;
    in >> micros;
    report.waitMicros.push_back(micros);
}

void ReadMessageBox(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    MessageBoxShown box;
    int frame = 0;
    std::string thread;
    in >> frame >> thread >> std::hex >> box.flags >> std::dec;
    box.onMainThread = thread == "main";
    const std::string rest = Rest(in);
    // A tab parts caption from text, since both may hold spaces. Without one, find gives npos,
    // substr takes the whole rest as the caption, and text keeps its default.
    const auto tab = rest.find('\t');
    box.caption = rest.substr(0, tab);
    if (tab != std::string::npos) box.text = rest.substr(tab + 1);
    report.messageBoxes.push_back(box);
}

void ReadFault(std::istringstream& /*in*/, const std::string& line, HostReport& report) {
    report.faults.push_back(line);
}

// The line alone marks the run as ended, even with no totals on it. "frames=12" becomes
// totals["frames"] = 12; the value must start with a number, or std::stoll throws.
void ReadEnd(std::istringstream& in, const std::string& /*line*/, HostReport& report) {
    report.ended = true;
    std::string word;
    while (in >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos) continue;
        report.totals[word.substr(0, equals)] = std::stoll(word.substr(equals + 1));
    }
}

// The kinds of line a test asks about, each with what it fills in; the rest stay in lines.
struct LineKind {
    const char* kind;
    void (*read)(std::istringstream& in, const std::string& line, HostReport& report);
};

// The words must differ: the search does not stop at a match, and a second reader would start
// where the first one stopped.
constexpr LineKind kLineKinds[] = {
    {"start", ReadStart},       {"site", ReadSite},        {"load", ReadLoad},
    {"help", ReadHelp},         {"flp", ReadPlayerLookup}, {"colour", ReadColour},
    {"msgbox", ReadMessageBox}, {"fault", ReadFault},      {"end", ReadEnd},
    {"frame", ReadFrameTime},   {"wait", ReadWait},
};

}  // namespace

// Gives -1 for a name the report lacks, which keeps it apart from a total of 0.
long long HostReport::Total(const std::string& name) const {
    const auto found = totals.find(name);
    return found == totals.end() ? -1 : found->second;
}

std::vector<ColourChange> HostReport::ChangesOfSlot(int slot) const {
    std::vector<ColourChange> changes;
    for (const auto& change : colourChanges) {
        if (change.slot == slot) changes.push_back(change);
    }
    return changes;
}

HostReport ParseHostReport(const std::string& text) {
    HostReport report;
    std::istringstream all(text);
    std::string line;
    while (std::getline(all, line)) {
        // getline splits at the line feed only, so a CRLF ending leaves a carriage return that
        // would end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        report.lines.push_back(line);
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        for (const LineKind& known : kLineKinds) {
            if (kind == known.kind) known.read(in, line, report);
        }
    }
    return report;
}

}  // namespace e2e
