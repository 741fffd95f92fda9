/*
 * Keeps the simulated vehicle records and finds stray colour writes by comparing each slot's four
 * colour bytes with a remembered copy, expected_. For a frame, BeforeCall checks for changes made
 * since the last look and then exposes the real pool; AfterCall hides it again and checks for
 * changes made meanwhile. Churn frees and creates vehicles in between, and has to update records,
 * expected_ and flags together, or its own writes would count as findings. A negative slot flag
 * means the slot is free.
 */
#include "simhost/vehicle_world.hpp"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "simhost/clock.hpp"
#include "simhost/host_state.hpp"
#include "simhost/report.hpp"

namespace simhost {
namespace {

// The offsets 4 and 8 hold only with four-byte pointers, so a 64-bit build stops here.
static_assert(offsetof(SimVehiclePool, objects) == 0, "pool layout");
static_assert(offsetof(SimVehiclePool, slotFlags) == 4, "pool layout");
static_assert(offsetof(SimVehiclePool, slotCount) == 8, "pool layout");

// Churn produces findings by the thousand when something is wrong; a few tell the story.
constexpr std::uint32_t kMaxLoggedChurnFindings = 200;
constexpr std::uint8_t kNewVehicleColour = 1;

// VirtualAlloc refuses a size of zero, so a world without slots still asks for one byte. Four
// slots need 4 * 2584 = 10336 bytes.
std::size_t RecordBytes(std::size_t slots) {
    return slots == 0 ? 1 : slots * kRecordSize;
}

}  // namespace

// Fresh pages from VirtualAlloc are zeroed; CheckDecoy relies on that, as it takes a nonzero
// colour byte for a write.
PageBlock::PageBlock(std::size_t size, unsigned long protection)
    : data_(static_cast<std::uint8_t*>(
          VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, protection))) {}

PageBlock::~PageBlock() {
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation.
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

VehicleWorld::VehicleWorld(const Options& options, SimVehiclePool** poolPointer)
    : options_(options),
      records_(RecordBytes(options.slotFlags.size()), PAGE_READWRITE),
      decoyRecords_(RecordBytes(options.slotFlags.size()), PAGE_READWRITE),
      trap_(4096, PAGE_NOACCESS),
      flags_(options.slotFlags),
      decoyFlags_(options.slotFlags.size(), 0),
      expected_(options.slotFlags.size()),
      poolPointer_(poolPointer) {
    // Slots that start free get the poison and live ones get zero, with expected_ set to match, so
    // the first check finds nothing.
    for (std::size_t slot = 0; slot < flags_.size(); ++slot) {
        const std::uint8_t colour = flags_[slot] < 0 ? kPoison : 0;
        std::memset(Colours(records_.data(), slot), colour, 4);
        expected_[slot].fill(colour);
    }
    // The slot count shown to the plugin comes from the options and may differ from the number of
    // flags; the checks here go by flags_.size().
    pool_ = {options.nullObjects ? nullptr : records_.data(), flags_.data(), options.slotCount};
    decoy_ = {decoyRecords_.data(), decoyFlags_.data(),
              static_cast<std::int32_t>(decoyFlags_.size())};
    PointPoolAt(false, State().PlayerExists());
}

void VehicleWorld::BeforeFrame(std::int32_t frame) {
    // A thread that finds the player once the frame number has moved on may read the pointer
    // at once: it must already lead to a pool, not to the trap meant for "no player yet".
    PointPoolAt(false, State().PlayerExistsAt(frame));
}

// Slot 2's colours, for example, start at 2 * 2584 + 1076 = byte 6244.
std::uint8_t* VehicleWorld::Colours(std::uint8_t* records, std::size_t slot) const {
    return records + slot * kRecordSize + kColourOffset;
}

const std::uint8_t* VehicleWorld::colours(std::size_t slot) const {
    return Colours(records_.data(), slot);
}

// Without a player the target is the trap page, even inside the call. With one, it is the real
// pool inside the call or when the decoy is switched off, otherwise the decoy.
void VehicleWorld::PointPoolAt(bool insideCall, bool playerExists) {
    SimVehiclePool* target = reinterpret_cast<SimVehiclePool*>(trap_.data());
    if (playerExists) target = insideCall || !options_.decoy ? &pool_ : &decoy_;
    if (poolPointer_ != nullptr) *poolPointer_ = target;
}

void VehicleWorld::BeforeCall(std::int32_t frame) {
    for (const auto& change : options_.countChanges) {
        if (change.frame == frame) pool_.slotCount = change.slotCount;
    }
    // Must come before the real pool is exposed: whatever differs now was written outside the
    // call.
    CheckSlots(frame, Moment::kOutside);
    CheckDecoy(frame);
    PointPoolAt(true, State().PlayerExists());
    previousCallStartMicros_ = callStartMicros_;
    callStartMicros_ = NowMicros();
}

// Hides the pool before checking, so that a write through a freshly read pointer no longer reaches
// the real records while they are compared.
void VehicleWorld::AfterCall(std::int32_t frame) {
    PointPoolAt(false, State().PlayerExists());
    CheckSlots(frame, Moment::kInside);
}

void VehicleWorld::CheckSlots(std::int32_t frame, Moment moment) {
    const bool inside = moment == Moment::kInside;
    for (std::size_t slot = 0; slot < flags_.size(); ++slot) {
        const std::uint8_t* now = Colours(records_.data(), slot);
        auto& expected = expected_[slot];
        if (std::memcmp(now, expected.data(), 4) == 0) continue;
        const bool free = flags_[slot] < 0;
        // A write to a free slot counts as freed at either moment; a write to a live slot is a
        // finding only outside the call, and inside it is merely logged.
        if (free) ++freedWrites_;
        if (!inside && !free) ++offWindowWrites_;
        // Without churn the counter is not even advanced and every change is logged; with churn,
        // logging stops after 200 while the totals go on counting.
        if (!options_.churn || loggedChurnFindings_++ < kMaxLoggedChurnFindings) {
            TheReport().Line("colour %d %lld %s %u %u %u %u %u %lld %lld", static_cast<int>(frame),
                             static_cast<long long>(NowMicros()), inside ? "in" : "out",
                             static_cast<unsigned>(slot), now[0], now[1], now[2], now[3],
                             static_cast<long long>(inside ? callStartMicros_ : -1),
                             static_cast<long long>(inside ? previousCallStartMicros_ : -1));
            if (free)
                TheReport().Line("freed_write %d %u", static_cast<int>(frame),
                                 static_cast<unsigned>(slot));
        }
        // Takes over the new bytes, so one change is reported once and not again at every later
        // check.
        std::memcpy(expected.data(), now, 4);
    }
}

void VehicleWorld::CheckDecoy(std::int32_t frame) {
    for (std::size_t slot = 0; slot < decoyFlags_.size(); ++slot) {
        std::uint8_t* now = Colours(decoyRecords_.data(), slot);
        if (now[0] == 0 && now[1] == 0 && now[2] == 0 && now[3] == 0) continue;
        ++decoyWrites_;
        if (decoyWrites_ <= kMaxLoggedChurnFindings) {
            TheReport().Line("decoy_write %d %u", static_cast<int>(frame),
                             static_cast<unsigned>(slot));
        }
        // Back to zero, so the next check sees only new writes.
        std::memset(now, 0, 4);
    }
}

void VehicleWorld::Free(std::int32_t frame, std::size_t slot) {
    std::uint8_t* colour = Colours(records_.data(), slot);
    // Compares before the poison overwrites the evidence: a change CheckSlots has not yet seen
    // would otherwise be lost.
    if (std::memcmp(colour, expected_[slot].data(), 4) != 0) {
        ++offWindowWrites_;
        if (loggedChurnFindings_++ < kMaxLoggedChurnFindings) {
            TheReport().Line("colour %d %lld out %u %u %u %u %u -1 -1", static_cast<int>(frame),
                             static_cast<long long>(NowMicros()), static_cast<unsigned>(slot),
                             colour[0], colour[1], colour[2], colour[3]);
        }
    }
    // Destroyed first, then the slot given back: a write after this lands in a dead record.
    std::memset(colour, kPoison, 4);
    expected_[slot].fill(kPoison);
    // Keeps the compiler from moving the poison past the flag store below. The flag becomes -128,
    // which reads as free.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    reinterpret_cast<volatile std::int8_t*>(flags_.data())[slot] = static_cast<std::int8_t>(0x80);
}

void VehicleWorld::Create(std::int32_t frame, std::size_t slot) {
    std::uint8_t* colour = Colours(records_.data(), slot);
    // The slot was free until now, so any departure from the remembered bytes is a write into a
    // dead record.
    if (std::memcmp(colour, expected_[slot].data(), 4) != 0) {
        ++freedWrites_;
        if (loggedChurnFindings_++ < kMaxLoggedChurnFindings) {
            TheReport().Line("freed_write %d %u", static_cast<int>(frame),
                             static_cast<unsigned>(slot));
        }
    }
    std::memset(colour, kNewVehicleColour, 4);
    expected_[slot].fill(kNewVehicleColour);
    reinterpret_cast<volatile std::int8_t*>(flags_.data())[slot] = 0;
}

// Makes at least 16 steps even when the deadline has already passed, since the clock is read only
// after each batch.
void VehicleWorld::Churn(std::int32_t frame, std::int64_t deadlineMicros) {
    // With no slots the remainder below would divide by zero.
    if (flags_.empty()) return;
    do {
        for (int step = 0; step < 16; ++step) {
            // A xorshift generator: from its fixed nonzero seed it gives the same slot sequence on
            // each run, and it would stay at zero if it were ever seeded with that.
            random_ ^= random_ << 13;
            random_ ^= random_ >> 17;
            random_ ^= random_ << 5;
            const std::size_t slot = random_ % flags_.size();
            // Picking a slot toggles it, so one drawn twice in a batch is freed and created again,
            // or the reverse.
            if (flags_[slot] < 0) {
                Create(frame, slot);
            } else {
                Free(frame, slot);
            }
        }
    } while (NowMicros() < deadlineMicros);
}

}  // namespace simhost
