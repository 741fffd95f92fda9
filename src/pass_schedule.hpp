#pragma once

#include <cstdint>

#include "src/pause.hpp"

// When the worker's next pass is due, on the monotonic nanosecond clock of its pause. A pass
// that came back within about one host frame of its due time only waited for its frame: the
// next step is timed from the due time, so that wait adds no drift and on screen the steps keep
// the delay's pace. A pass that came back later than that met a hitch of the host (a long
// frame, a loading screen): the next step is timed from its return, so no step after a hitch
// is short and no burst of catch-up passes follows. The same holds where frames are slower
// than the delay: a pass that came back after its successor was due times the next from its
// return.
//
// One frame is measured by the worker: the time from a pass's return to the host's next frame
// (FrameTook). Until a frame has been measured (or where no frames are followed at all), only a
// return after the next due time counts as late. A frame's length seldom changes, so once two
// are known it is measured again only when the last is a second old, or when a pass looks held
// up: each measurement is a wake of the worker's own. A worker that woke late on a busy machine
// measures a frame too short, and a short frame makes ordinary waits look like hitches; timing
// the frame again after each of them keeps such an error to the next two passes.
class PassSchedule {
  public:
    explicit PassSchedule(std::int64_t firstDue) : due_(firstDue) {}

    std::int64_t due() const { return due_; }

    // The frame's length as the schedule uses it; 0 until one was measured.
    std::int64_t frame() const {
        if (lastFrame_ == 0 || frameBefore_ == 0) return lastFrame_;
        return lastFrame_ < frameBefore_ ? lastFrame_ : frameBefore_;
    }

    // Whether to time the host's next frame from the return at `now` of the pass due at due():
    // when the frame known is missing or old or this pass looks held up, and the frame would end
    // well before the next pass can be due, so that timing it delays no pass.
    bool ShouldTimeAFrame(std::int32_t delayMs, std::int64_t now) const {
        if (delayMs <= 0) return false;
        if (frameBefore_ != 0 && now - measuredAt_ < kFrameKeptNanos && !Hitched(now)) {
            return false;
        }
        const std::int64_t next = DeadlineAfter(due_, delayMs * kNanosPerMilli);
        return next > now && next - now > 2 * frame();
    }

    // The host's next frame came `nanos` after a pass's return, and ended at `at`. The shorter
    // of the last two measurements counts, so one frame that a busy machine stretched does not
    // hide a hitch.
    void FrameTook(std::int64_t nanos, std::int64_t at) {
        if (nanos <= 0) return;
        frameBefore_ = lastFrame_;
        lastFrame_ = nanos;
        measuredAt_ = at;
    }

    // The pass due at due() came back at `now`; `delayMs` is this pause's delay, read once.
    void Advance(std::int32_t delayMs, std::int64_t now) {
        if (delayMs <= 0) {
            due_ = now;
            return;
        }
        const std::int64_t span = delayMs * kNanosPerMilli;
        const std::int64_t next = DeadlineAfter(due_, span);
        due_ = next > now && !Hitched(now) ? next : DeadlineAfter(now, span);
    }

  private:
    // Later than one frame's wait, with half a frame more for the worker's own wake-up.
    bool Hitched(std::int64_t now) const {
        const std::int64_t frameNanos = frame();
        return frameNanos > 0 && now - due_ > frameNanos + frameNanos / 2;
    }

    static constexpr std::int64_t kFrameKeptNanos = 1000 * kNanosPerMilli;

    std::int64_t due_;
    std::int64_t lastFrame_ = 0;
    std::int64_t frameBefore_ = 0;
    std::int64_t measuredAt_ = 0;  // when lastFrame_ ended
};
