#pragma once

#include <cstdint>

#include "src/pause.hpp"

// When the worker's next pass is due, on the monotonic nanosecond clock of its pause. Each
// step is timed from when its pass was due, not from when the pass came back, so the wait for
// the host's frame adds no drift: on screen the steps keep the delay's pace. A pass that came
// back after its successor was already due (frames slower than the delay, or a stall such as
// a loading screen) times the next one from its return instead, so no burst of catch-up
// passes follows.
class PassSchedule {
  public:
    explicit PassSchedule(std::int64_t firstDue) : due_(firstDue) {}

    std::int64_t due() const { return due_; }

    // The pass due at due() came back at `now`; `delayMs` is this pause's delay, read once.
    void Advance(std::int32_t delayMs, std::int64_t now) {
        if (delayMs <= 0) {
            due_ = now;
            return;
        }
        const std::int64_t span = delayMs * kNanosPerMilli;
        const std::int64_t next = DeadlineAfter(due_, span);
        due_ = next > now ? next : DeadlineAfter(now, span);
    }

  private:
    std::int64_t due_;
};
