#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "src/colours/performance_counter.hpp"

// The host's frames as the worker sees them. The frame handler stamps each pass through the
// host's site with one read of the performance counter and keeps the stamp in a ring; the
// worker takes the gaps between the newest nine, and the frame period from those eight. So the
// host's thread only stores, and the arithmetic is the worker's. A stamp is the counter's low
// 32 bits: gaps and nearby due times are told apart by wrapping differences, with no 64-bit
// arithmetic on the host's thread.
//
// The period is the gaps' lower median: a stall or a hitch lengthens a gap and a frame that
// came late after one shortens the next, and up to three of either among the eight change
// nothing, while frames that really got slower or faster show within five. (The shortest gap
// would be the period a loaded host jitters down to, which makes each ordinary wait for a frame
// look like a hitch.)
class FrameStamps {
  public:
    // Host's thread, once per frame, with the frame's stamp. Stores only: no test for a first
    // frame, as an empty slot holds 0, which the worker skips.
    void Stamp(std::uint32_t now) {
        const std::uint8_t slot = next_.load(std::memory_order_relaxed);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): below kSlots
        stamps_[slot].store(now, std::memory_order_relaxed);
        // Release: the worker that reads the new position reads the stamp before it.
        next_.store(static_cast<std::uint8_t>((slot + 1) & kSlotMask), std::memory_order_release);
    }

    // Worker: the host's frame period in nanoseconds; 0 until two frames were stamped. A read
    // while the host stamps takes the stamps up to the position it read first: the host would
    // have to stamp eight frames during the read to reach a slot it reads.
    std::int64_t PeriodNanos() const {
        std::array<std::uint32_t, kGaps> known{};
        std::size_t count = 0;
        const std::size_t newest = next_.load(std::memory_order_acquire) + kSlots - 1;
        std::uint32_t later = StampAt(newest);
        for (std::size_t back = 1; back <= kGaps; ++back) {
            const std::uint32_t earlier = StampAt(newest - back);
            // 0: no frame there yet (or, once in a long while, a stamp that reads 0).
            const std::uint32_t ticks = later != 0 && earlier != 0 ? later - earlier : 0;
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): below kGaps
            if (ticks != 0) known[count++] = ticks;
            later = earlier;
        }
        if (count == 0) return 0;
        const auto middle = known.begin() + static_cast<std::ptrdiff_t>((count - 1) / 2);
        std::nth_element(known.begin(), middle, known.begin() + static_cast<std::ptrdiff_t>(count));
        return TicksToNanos(*middle);
    }

  private:
    static constexpr std::size_t kGaps = 8;
    // Nine stamps make the eight gaps; a power of two keeps the host's step one mask.
    static constexpr std::size_t kSlots = 16;
    static constexpr std::size_t kSlotMask = kSlots - 1;
    static_assert(kSlots > kGaps && (kSlots & kSlotMask) == 0, "a ring of 2^n, past the gaps");

    // Any count of stamps, taken round the ring.
    std::uint32_t StampAt(std::size_t position) const {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): masked below kSlots
        return stamps_[position & kSlotMask].load(std::memory_order_relaxed);
    }

    std::array<std::atomic<std::uint32_t>, kSlots> stamps_{};  // ticks; 0: no frame yet
    std::atomic<std::uint8_t> next_{0};                        // the slot of the next stamp
};
