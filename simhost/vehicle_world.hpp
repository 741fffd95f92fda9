#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simhost/options.hpp"

namespace simhost {

// The host's vehicle pool as the plugin sees it through the pointer at 0xB74494.
struct SimVehiclePool {
    std::uint8_t* objects;
    std::int8_t* slotFlags;
    std::int32_t slotCount;
};

constexpr std::size_t kRecordSize = 2584;
constexpr std::size_t kColourOffset = 1076;
// What a freed record holds, so that a late write into it shows.
constexpr std::uint8_t kPoison = 0x5A;

// Committed pages of its own, released on destruction.
class PageBlock {
  public:
    PageBlock(std::size_t size, unsigned long protection);
    ~PageBlock();
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    std::uint8_t* data() const { return data_; }

  private:
    std::uint8_t* data_;
};

// The vehicles, and the checks that every colour write came at the right moment and went to a
// live vehicle. Only the plugin's pass inside the hooked call may write colours.
class VehicleWorld {
  public:
    // poolPointer: the host's pointer at 0xB74494, or null where that address is not ours.
    VehicleWorld(const Options& options, SimVehiclePool** poolPointer);

    // Before the frame number moves on to `frame`.
    void BeforeFrame(std::int32_t frame);
    // Around the hooked call of one frame: the pool pointer shows the real pool only inside.
    void BeforeCall(std::int32_t frame);
    void AfterCall(std::int32_t frame);
    // Removes and creates vehicles until the performance counter passes deadlineMicros.
    void Churn(std::int32_t frame, std::int64_t deadlineMicros);

    std::uint32_t freedWrites() const { return freedWrites_; }
    std::uint32_t offWindowWrites() const { return offWindowWrites_; }
    std::uint32_t decoyWrites() const { return decoyWrites_; }

    std::size_t slots() const { return flags_.size(); }
    std::int8_t flag(std::size_t slot) const { return flags_[slot]; }
    const std::uint8_t* colours(std::size_t slot) const;

  private:
    enum class Moment { kInside, kOutside };

    std::uint8_t* Colours(std::uint8_t* records, std::size_t slot) const;
    void CheckSlots(std::int32_t frame, Moment moment);
    void CheckDecoy(std::int32_t frame);
    void PointPoolAt(bool insideCall, bool playerExists);
    void Free(std::int32_t frame, std::size_t slot);
    void Create(std::int32_t frame, std::size_t slot);

    const Options& options_;
    PageBlock records_;
    PageBlock decoyRecords_;
    PageBlock trap_;  // unreadable: where the pointer shows while no player exists
    std::vector<std::int8_t> flags_;
    std::vector<std::int8_t> decoyFlags_;
    std::vector<std::array<std::uint8_t, 4>> expected_;
    SimVehiclePool pool_{};
    SimVehiclePool decoy_{};
    SimVehiclePool** poolPointer_ = nullptr;

    std::uint32_t random_ = 0x12345678;
    // When this frame's hooked call began: a change found after the call was made after it.
    std::int64_t callStartMicros_ = -1;
    std::int64_t previousCallStartMicros_ = -1;

    std::uint32_t freedWrites_ = 0;
    std::uint32_t offWindowWrites_ = 0;
    std::uint32_t decoyWrites_ = 0;
    std::uint32_t loggedChurnFindings_ = 0;
};

}  // namespace simhost
