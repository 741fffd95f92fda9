#include <cstdint>
#include <initializer_list>

#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "game/host_functions.hpp"
#include "simhost/chord_keys.hpp"
#include "src/chromyx_cars.hpp"
#include "src/keys/key_controls.hpp"
#include "src/platform/platform.hpp"
#include "tests/support/allocation_counter.hpp"

namespace bench {

using support::AllocationCount;

namespace {

using simhost::kAdd;
using simhost::kIndex;
using simhost::kSub;
using simhost::kToggle;

bool keyDown[256];
std::uint32_t keyStateCalls = 0;
std::uint32_t helpTexts = 0;

// GetKeyState marks a held key with the high bit of its 16-bit result, so down is -32768 (0x8000)
// and up is 0. Codes outside 0 to 255 count as up, which keeps the table lookup in bounds.
std::int16_t CountingGetKeyState(int virtualKey) {
    ++keyStateCalls;
    const bool down = virtualKey >= 0 && virtualKey < 256 && keyDown[virtualKey];
    return down ? static_cast<std::int16_t>(-32768) : 0;
}

std::int32_t CountingShowHelpText(const char*, std::int32_t, std::int32_t, std::int32_t) {
    ++helpTexts;
    return 0;
}

std::int32_t NoPlayer(std::int32_t) {
    return 0;
}

// Key states under which no chord may act (default key codes).
struct KeyCase {
    const char* name;
    std::initializer_list<int> down;
    bool enabled;
    bool latched;  // every chord has acted already and is still held
};

const KeyCase kCases[] = {
    {"nothing pressed, cycling off", {}, false, false},
    {"nothing pressed, cycling on", {}, true, false},
    {"INDEX held alone", {kIndex}, true, false},
    {"TOGGLE, ADD and SUB held without INDEX", {kToggle, kAdd, kSub}, true, false},
    {"INDEX, ADD and SUB held, cycling off", {kIndex, kAdd, kSub}, false, false},
    {"all four held after every chord acted", {kIndex, kToggle, kAdd, kSub}, true, true},
};

}  // namespace

void RunKeyBench(Results& results) {
    const char* const item = "2 HandleKeys";
    // Starting from the current table leaves its other entries as they were; only the key reader
    // is exchanged.
    platform::Api api = platform::ApiOverride::Current();
    api.getKeyState = &CountingGetKeyState;
    const platform::ApiOverride countingKeys(api);
    game::HostInterface host = game::HostOverride::Current();
    host.showHelpText = &CountingShowHelpText;
    host.findLocalPlayer = &NoPlayer;
    const game::HostOverride countingHelp(host);

    constexpr int kCalls = 20000;
    double mostCalls = 0;
    double mostAllocations = 0;
    double nothingPressedCalls = 0;
    double slowestNs = 0;
    bool chordActed = false;
    for (const KeyCase& keyCase : kCases) {
        for (bool& down : keyDown) down = false;
        for (const int key : keyCase.down) keyDown[key] = true;
        ChromyxCars cars{ChromyxCars::NotStarted{}};
        cars.enabled = keyCase.enabled;
        // With the latches set, held keys count as chords that have already acted, which the last
        // row relies on.
        cars.toggleLatch = cars.addLatch = cars.subLatch = keyCase.latched;
        const std::int32_t delayBefore = cars.delayMs;

        keyStateCalls = 0;
        helpTexts = 0;
        const std::uint64_t allocationsBefore = AllocationCount();
        for (int call = 0; call < kCalls; ++call) cars.HandleKeys();
        // An average over the loop: 40,000 reads in 20,000 calls give 2.
        const double calls = static_cast<double>(keyStateCalls) / kCalls;
        const double allocations =
            static_cast<double>(AllocationCount() - allocationsBefore) / kCalls;
        // Timed after both counts are taken, because these further calls also raise keyStateCalls.
        slowestNs = std::max(slowestNs, MedianNsPerCall([&] { cars.HandleKeys(); }, 20000, 9));

        // A setting changed and then changed back would compare equal, so a help text also counts
        // as a sign of action. The flag stays set across rows, giving one error at the end.
        chordActed = chordActed || helpTexts != 0 || cars.enabled != keyCase.enabled ||
                     cars.delayMs != delayBefore;
        // Picks the first row by its address, so the loop must iterate by reference and the
        // cycling-off row must stay first.
        if (&keyCase == &kCases[0]) nothingPressedCalls = calls;
        mostCalls = std::max(mostCalls, calls);
        mostAllocations = std::max(mostAllocations, allocations);
    }

    if (chordActed)
        results.Error("HandleKeys acted on a key state meant to leave every chord idle");
    results.Info(item, "GetKeyState calls per call, nothing pressed", nothingPressedCalls, "calls");
    // The 6 in the labels is the number of rows in kCases and has to follow it.
    results.Budget(item, "GetKeyState calls per call, most over 6 idle key states", mostCalls,
                   "calls", "<= 14", mostCalls <= 14);
    results.Budget(item, "heap allocations per call, most over 6 idle key states", mostAllocations,
                   "allocs", "0", mostAllocations == 0);
    results.Info(item, "time per call with a counting GetKeyState, slowest state", slowestNs, "ns");
}

}  // namespace bench
