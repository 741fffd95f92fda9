#include <cstring>
#include <vector>

#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "game/host_functions.hpp"
#include "src/colours/colour_pass.hpp"
#include "tests/support/allocation_counter.hpp"

namespace bench {

using support::AllocationCount;

namespace {

std::int32_t LocalPlayerExists(std::int32_t playerId) {
    return playerId == -1 ? 1 : 0;
}

std::int32_t IgnoreHelpText(const char*, std::int32_t, std::int32_t, std::int32_t) {
    return 0;
}

// The memory-bound limit: the same four bytes per record, nothing tested, nothing called.
__attribute__((noinline)) void StoreColourBytes(std::uint8_t* records, std::int32_t count,
                                                std::uint8_t colour) {
    const std::uint32_t four = colour * 0x01010101u;
    for (std::int32_t i = 0; i < count; ++i) {
        std::memcpy(records + static_cast<std::size_t>(i) * game::kVehicleRecordSize +
                        game::kVehicleColourOffset,
                    &four, sizeof four);
    }
}

// The least a correct pass can do: the same tests per slot as RecolourVehicles (a free slot's
// flag, a null record), then the same four bytes.
__attribute__((noinline)) void MinimalCorrectPass(const game::VehiclePool& pool,
                                                  std::uint8_t colour) {
    const std::uint32_t four = colour * 0x01010101u;
    auto record = reinterpret_cast<std::uintptr_t>(pool.objects);
    for (std::int32_t i = 0; i < pool.slotCount; ++i, record += game::kVehicleRecordSize) {
        if (pool.slotFlags[i] < 0 || record == 0) continue;
        std::memcpy(reinterpret_cast<std::uint8_t*>(record) + game::kVehicleColourOffset, &four,
                    sizeof four);
    }
}

struct LivePool {
    explicit LivePool(std::int32_t slots)
        : records(static_cast<std::size_t>(slots) * game::kVehicleRecordSize, 0),
          flags(static_cast<std::size_t>(slots), 0),
          pool{records.data(), flags.data(), slots} {}

    std::vector<std::uint8_t> records;
    std::vector<std::int8_t> flags;
    game::VehiclePool pool;
    game::VehiclePool* pointer = &pool;
};

constexpr int kRounds = 31;

}  // namespace

void RunPassBench(Results& results) {
    const char* const item = "3 worker pass";
    // Each size's budget is the pass against the least a correct pass can do, timed in the
    // same rounds, so it holds on any machine. At the host's own pool size a pass costs about
    // 0.1 us and the ratio swings with code layout, so its budget leaves room for that; a pool
    // large enough to be memory-bound shows whether the walk itself costs more than the
    // stores.
    struct Size {
        std::int32_t slots;
        int passesPerBatch;
        bool budgetPerPass;
    };
    for (const Size size : {Size{110, 2000, true}, Size{10000, 50, false}}) {
        LivePool live(size.slots);
        const game::HostOverride livePool({&LocalPlayerExists, &IgnoreHelpText, &live.pointer});
        std::uint8_t colour = 127;
        const auto pass = [&] { RecolourVehicles(colour++); };
        const auto plain = [&] { StoreColourBytes(live.records.data(), size.slots, colour++); };
        const auto minimal = [&] { MinimalCorrectPass(live.pool, colour++); };

        const std::uint64_t allocationsBefore = AllocationCount();
        for (int warm = 0; warm < size.passesPerBatch; ++warm) pass();
        const double allocations =
            static_cast<double>(AllocationCount() - allocationsBefore) / size.passesPerBatch;

        // Each round times both loops back to back, in turns of which goes first, and the
        // ratio is taken within the round: other processes' memory traffic, which a pool this
        // large feels, then weighs on both sides of each ratio alike.
        std::vector<double> passNs, plainNs, ratios, plainRatios;
        for (int round = 0; round < kRounds; ++round) {
            const bool passFirst = round % 2 == 0;
            double passTime = 0;
            if (passFirst) passTime = MedianNsPerCall(pass, size.passesPerBatch, 1);
            const double minimalTime = MedianNsPerCall(minimal, size.passesPerBatch, 1);
            const double plainTime = MedianNsPerCall(plain, size.passesPerBatch, 1);
            if (!passFirst) passTime = MedianNsPerCall(pass, size.passesPerBatch, 1);
            passNs.push_back(passTime);
            plainNs.push_back(plainTime);
            ratios.push_back(passTime / minimalTime);
            plainRatios.push_back(passTime / plainTime);
        }
        const double perPass = Median(passNs);
        const double plainPerPass = Median(plainNs);
        const double ratio = Median(ratios);
        const double plainRatio = Median(plainRatios);
        const bool written = live.records[game::kVehicleColourOffset] != 0;
        if (!written) results.Error("RecolourVehicles wrote no colour");

        const std::string slots = std::to_string(size.slots) + " slots";
        if (size.budgetPerPass) {
            results.Info(item, "RecolourVehicles per pass, " + slots, perPass, "ns");
            results.Info(item, "plain 4-byte store loop per pass, " + slots, plainPerPass, "ns");
            results.Budget(item, "pass / minimal correct loop, same round, " + slots, ratio, "x",
                           "<= 1.5", ratio <= 1.5);
        } else {
            results.Info(item, "RecolourVehicles per live vehicle, " + slots, perPass / size.slots,
                         "ns");
            results.Info(item, "plain 4-byte store loop per record, " + slots,
                         plainPerPass / size.slots, "ns");
            results.Info(item, "pass / plain store loop (no tests), same round, " + slots,
                         plainRatio, "x");
            results.Budget(item, "pass / minimal correct loop (same tests), same round, " + slots,
                           ratio, "x", "<= 1.15", ratio <= 1.15);
        }
        results.Budget(item, "heap allocations per pass, " + slots, allocations, "allocs", "0",
                       allocations == 0);
    }
}

}  // namespace bench
