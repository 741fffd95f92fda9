#pragma once

#include <cstdint>

#include "src/colours/pause.hpp"

// When the worker's next pass is due, on the plugin's clock. A pass that ran within about one
// host frame of its due time only waited for its frame: the next step is timed from the due
// time, so that wait adds no drift and on screen the steps keep the delay's pace. A pass that
// ran later than that met a hitch of the host (a long frame, a loading screen): the next step
// is timed from when it ran, so no step after a hitch is short and no burst of catch-up passes
// follows. The same holds where frames are slower than the delay: a pass that ran after its
// successor was due times the next from when it ran.
class PassSchedule {
  public:
    // The host's frame period is not known yet (its first frames, perhaps long after the
    // request): the pass tells nothing of the pace, and the next is timed from its frame.
    static constexpr std::int64_t kFrameUnknown = -1;

    explicit PassSchedule(std::int64_t firstDue) : due_(firstDue) {}

    std::int64_t due() const { return due_; }

    // The pass due at due() ran at `ranAt`; `delayMs` is this pause's delay, read once.
    // `frame` is the host's frame period where its frames run the passes, 0 where none do (the
    // worker's own pause ends each step, and only a pass after its successor's due time is
    // late), or kFrameUnknown.
    void Advance(std::int32_t delayMs, std::int64_t ranAt, std::int64_t frame) {
        if (delayMs <= 0) {
            due_ = ranAt;
            return;
        }
        const std::int64_t span = delayMs * kNanosPerMilli;
        const std::int64_t next = DeadlineAfter(due_, span);
        const bool late = frame == kFrameUnknown || (frame > 0 && ranAt - due_ > frame + frame / 2);
        due_ = next > ranAt && !late ? next : DeadlineAfter(ranAt, span);
    }

  private:
    std::int64_t due_;
};
