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
        instance_ = this;
        game::Host() = {&FindLocalPlayer, &ShowHelpText, &poolPointer_};
    }
    ~FakeHost() { game::Host() = saved_; }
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
        ++instance_->lookups;
        instance_->lastLookupThread = ::GetCurrentThreadId();
        return id == -1 ? instance_->localPlayer : 0;
    }
    static std::int32_t ShowHelpText(const char*, std::int32_t, std::int32_t, std::int32_t) {
        return 0;
    }

    game::HostInterface saved_ = game::Host();
    static inline FakeHost* instance_ = nullptr;
};
