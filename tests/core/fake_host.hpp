#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "game/host_functions.hpp"

// A small stand-in for the host's player lookup and vehicle pool, in the test's own memory.
class FakeHost {
  public:
    explicit FakeHost(std::int32_t slots)
        : records_(static_cast<std::size_t>(slots > 0 ? slots : 0) * game::kVehicleRecordSize),
          flags_(static_cast<std::size_t>(slots > 0 ? slots : 0), 0) {
        pool_ = {records_.data(), flags_.data(), slots};
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    std::uint8_t colour(std::int32_t slot, int byte) const {
        return records_[slot * game::kVehicleRecordSize + game::kVehicleColourOffset + byte];
    }
    std::uint8_t* record(std::int32_t slot) { return &records_[slot * game::kVehicleRecordSize]; }

    game::VehiclePool pool_{};
    game::VehiclePool* poolPointer_ = &pool_;
    std::int32_t localPlayer = 1;
    std::atomic<int> lookups{0};
    std::atomic<DWORD> lastLookupThread{0};
    std::vector<std::uint8_t> records_;
    std::vector<std::int8_t> flags_;

  private:
    static std::int32_t FindLocalPlayer(std::int32_t id) {
        FakeHost& host = game::HostOverride::FakeInUse<FakeHost>();
        ++host.lookups;
        host.lastLookupThread = ::GetCurrentThreadId();
        return id == -1 ? host.localPlayer : 0;
    }
    static std::int32_t ShowHelpText(const char*, std::int32_t, std::int32_t, std::int32_t) {
        return 0;
    }

    // Last, so that the host table points at members already made, and is restored first.
    game::HostOverride override_{{&FindLocalPlayer, &ShowHelpText, &poolPointer_}, *this};
};
