#include <cstring>
#include <vector>

#include "bench/in_process_benches.hpp"
#include "bench/stopwatch.hpp"
#include "game/host_functions.hpp"
#include "src/colour_pass.hpp"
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

}  // namespace

void RunPassBench(Results& results) {
    const char* const item = "3 worker pass";
    game::HostInterface& host = game::Host();
    const game::HostInterface saved = host;

    struct Size {
        std::int32_t slots;
        int passesPerBatch;
    };
    for (const Size size : {Size{110, 2000}, Size{10000, 20}}) {
        LivePool live(size.slots);
        host = {&LocalPlayerExists, &IgnoreHelpText, &live.pointer};
        std::uint8_t colour = 127;
        const auto pass = [&] { RecolourVehicles(colour++); };
        const auto plain = [&] { StoreColourBytes(live.records.data(), size.slots, colour++); };

        const std::uint64_t allocationsBefore = AllocationCount();
        for (int warm = 0; warm < size.passesPerBatch; ++warm) pass();
        const double allocations =
            static_cast<double>(AllocationCount() - allocationsBefore) / size.passesPerBatch;

        // Alternating batches, so that both loops see the same machine.
        std::vector<double> passNs, plainNs;
        for (int round = 0; round < 15; ++round) {
            passNs.push_back(MedianNsPerCall(pass, size.passesPerBatch, 1) / size.slots);
            plainNs.push_back(MedianNsPerCall(plain, size.passesPerBatch, 1) / size.slots);
        }
        const double perVehicle = Median(passNs);
        const double plainPerVehicle = Median(plainNs);
        const double ratio = perVehicle / plainPerVehicle;
        const bool written = live.records[game::kVehicleColourOffset] != 0;
        host = saved;
        if (!written) results.Error("RecolourVehicles wrote no colour");

        const std::string slots = std::to_string(size.slots) + " slots";
        results.Info(item, "RecolourVehicles per live vehicle, " + slots, perVehicle, "ns");
        results.Info(item, "plain 4-byte store loop per record, " + slots, plainPerVehicle, "ns");
        results.Budget(item, "pass / plain loop, " + slots, ratio, "x", "<= 1.5", ratio <= 1.5);
        results.Budget(item, "heap allocations per pass, " + slots, allocations, "allocs", "0",
                       allocations == 0);
    }
}

}  // namespace bench
