#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "src/performance_counter.hpp"

// The host's frames as the worker sees them. The frame handler stamps each pass through the
// host's site with one read of the performance counter and keeps the gap to the one before;
// the worker takes the frame period from the last eight gaps. A stamp is the counter's low 32
// bits: gaps and nearby due times are told apart by wrapping differences, with no 64-bit
// arithmetic on the host's thread.
//
// The period is the gaps' lower median: a stall or a hitch lengthens a gap and a frame that
// came late after one shortens the next, and up to three of either among the eight change
// nothing, while frames that really got slower or faster show within five. (The shortest gap
// would be the period a loaded host jitters down to, which makes each ordinary wait for a frame
// look like a hitch.)
class FrameStamps {
  public:
    // Host's thread, once per frame, with one read of the counter: keeps the gap to the last
    // stamp. Stores only.
    void Stamp(std::uint32_t now) {
        if (last_ != 0) {  // 0: no frame yet (or, once in a long while, a stamp that reads 0)
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): below kGaps
            gaps_[next_].store(now - last_, std::memory_order_relaxed);
            next_ = (next_ + 1) % kGaps;
        }
        last_ = now;
    }

    // Worker: the host's frame period in nanoseconds; 0 until two frames were stamped. A read
    // while the host stamps mixes at most the newest gap in or out.
    std::int64_t PeriodNanos() const {
        std::array<std::uint32_t, kGaps> known{};
        std::size_t count = 0;
        for (const auto& gap : gaps_) {
            const std::uint32_t ticks = gap.load(std::memory_order_relaxed);
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index): below kGaps
            if (ticks != 0) known[count++] = ticks;
        }
        if (count == 0) return 0;
        const auto middle = known.begin() + static_cast<std::ptrdiff_t>((count - 1) / 2);
        std::nth_element(known.begin(), middle, known.begin() + static_cast<std::ptrdiff_t>(count));
        return TicksToNanos(*middle);
    }

  private:
    static constexpr std::size_t kGaps = 8;

    std::array<std::atomic<std::uint32_t>, kGaps> gaps_{};  // ticks; 0: not yet
    std::uint32_t last_ = 0;                                // host's thread only
    std::size_t next_ = 0;                                  // host's thread only
};
