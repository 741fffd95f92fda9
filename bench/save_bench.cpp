// The frame in which a chord saves its change, against a plain in-place profile write of the
// same file timed in the same run: the save is judged only as a ratio to that write.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "game/host_functions.hpp"
#include "simhost/chord_keys.hpp"
#include "src/chromyx_cars.hpp"
#include "src/keys/key_controls.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings.hpp"
#include "src/settings/text_file.hpp"
#include "tests/support/scratch_directory.hpp"

namespace bench {
namespace {

// The budget text "<= 2" passed to Results below repeats this limit; change both together.
constexpr double kMostSaveToWrite = 2.0;

// Stands in for the player's fingers: RunSaveBench sets it before a frame and clears it for the
// next, and ChordKeyState reads it.
bool toggleDown = false;

std::int16_t ChordKeyState(int virtualKey) {
    // Both keys of the chord go down and come up together, so one frame is enough to press it.
    const bool down =
        toggleDown && (virtualKey == simhost::kIndex || virtualKey == simhost::kToggle);
    // -32768 is 0x8000 as a signed 16-bit value: the high bit, by which GetKeyState reports a key
    // as down.
    return down ? static_cast<std::int16_t>(-32768) : 0;
}

std::int32_t NoHelpText(const char*, std::int32_t, std::int32_t, std::int32_t) {
    return 0;
}

// One settings file to measure: file holds its starting bytes, not a path, and saves is the number
// of timed toggles. Without budgeted, the ratio is reported for context only.
struct SaveCase {
    const char* name;
    std::string file;
    int saves;
    bool budgeted;
};

std::string DefaultFile() {
    return TextFileBytes(DefaultSettingsText());
}

// The default file followed by `count` sections of other programs' settings, about 53 bytes
// each.
std::string WithSections(int count) {
    std::string text = DefaultFile();
    for (int i = 0; i < count; ++i) {
        // Starting at 100000 keeps each number at six digits, up to 115999 for 16,000 sections, so
        // all sections have the same length and distinct names.
        const std::string number = std::to_string(100000 + i);
        text +=
            "[SECTION" + number + "]\r\nNAME=a value of some length " + number + "\r\nSIZE=1\r\n";
    }
    return text;
}

// The default file and 32 keys of 32 KiB each.
std::string WithLongValues() {
    std::string text = DefaultFile() + "[LONG]\r\n";
    for (int i = 0; i < 32; ++i) {
        text += "VALUE" + std::to_string(i) + "=" + std::string(32 * 1024, 'v') + "\r\n";
    }
    return text;
}

// Takes the samples by value, so the caller's vector is left as it was.
double MedianMs(std::vector<double> ns) {
    return Median(std::move(ns)) / 1e6;
}

}  // namespace

void RunSaveBench(Results& results) {
    const char* const item = "7 chord save";
    // Each override starts from the table in force and replaces one entry, so everything else,
    // file access included, goes on as before.
    platform::Api api = platform::ApiOverride::Current();
    api.getKeyState = &ChordKeyState;
    const platform::ApiOverride chordKeys(api);
    game::HostInterface host = game::HostOverride::Current();
    host.showHelpText = &NoHelpText;
    const game::HostOverride noHelp(host);

    // Larger files get fewer saves to bound the run time. The counts are odd, so each median is
    // one sample.
    const SaveCase cases[] = {
        {"default file (15 lines)", DefaultFile(), 41, true},
        {"250 sections", WithSections(250), 21, false},
        {"1,000 sections", WithSections(1000), 9, false},
        {"16,000 sections", WithSections(16000), 5, true},
        {"32 long values (1 MiB)", WithLongValues(), 9, false},
    };
    for (const SaveCase& c : cases) {
        const support::ScratchDirectory dir;
        const std::string settings = dir.File("ChromyxCars.ini");
        const std::string plain = dir.File("plain.ini");
        // Both files start with the same bytes, so the two timings compare the same change to the
        // same content.
        if (!support::WriteWholeFile(settings, c.file) || !support::WriteWholeFile(plain, c.file)) {
            results.Error(std::string("chord save: cannot write the file for ") + c.name);
            continue;
        }
        ChromyxCars cars{ChromyxCars::NotStarted{}};
        // Points the saves at the scratch file. Each char is widened on its own, which fits an
        // ASCII path.
        cars.startup.settingsPath = std::wstring(settings.begin(), settings.end());
        std::vector<double> saveNs;
        std::vector<double> writeNs;
        bool allSaved = true;
        for (int i = 0; i < c.saves; ++i) {
            // The state this toggle must reach, read before the frame changes it.
            const bool on = !cars.enabled;
            // The frame with the chord: the toggle acts and saves.
            toggleDown = true;
            std::int64_t start = NowNs();
            cars.HandleKeys();
            saveNs.push_back(static_cast<double>(NowNs() - start));
            toggleDown = false;
            cars.HandleKeys();  // the keys come up: the chord re-arms
            // Checked after the release frame as well, so a second toggle there would also count
            // as a failure.
            allSaved = allSaved && cars.enabled == on;

            // The same change written in place by the system's profile writer.
            start = NowNs();
            // The write stands before allSaved in the condition so that it runs in each round; the
            // other way round, one earlier failure would short-circuit it and the timing would
            // cover no write.
            allSaved = ::WritePrivateProfileStringA("CHROMYX", "ENABLE", on ? "true" : "false",
                                                    plain.c_str()) != FALSE &&
                       allSaved;
            writeNs.push_back(static_cast<double>(NowNs() - start));
        }
        const std::optional<std::string> after = support::ReadWholeFile(settings);
        const std::string expected = cars.enabled ? "ENABLE=true\r\n" : "ENABLE=false\r\n";
        // The file must end with the last state and keep its other content. "true" is one
        // character shorter than "false", so a file that went from false to true may have lost one
        // byte, but no more.
        if (!allSaved || !after || after->find(expected) == std::string::npos ||
            after->size() + 1 < c.file.size()) {
            results.Error(std::string("chord save: a save did not reach the file, ") + c.name);
        }
        const double save = MedianMs(saveNs);
        const double write = MedianMs(writeNs);
        results.Info(item, std::string("frame with the save, ") + c.name, save, "ms");
        results.Info(item, std::string("plain in-place profile write, ") + c.name, write, "ms");
        // A write median of zero gives a ratio of 0 instead of a division by zero.
        const double ratio = write > 0 ? save / write : 0;
        const std::string name = std::string("save frame / plain write, ") + c.name;
        if (c.budgeted) {
            results.Budget(item, name, ratio, "x", "<= 2", ratio <= kMostSaveToWrite);
        } else {
            results.Info(item, name, ratio, "x");
        }
    }
}

}  // namespace bench
