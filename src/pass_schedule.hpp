#pragma once

#include <array>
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
// return after the next due time counts as late. Measurements err both ways on a busy machine:
// a worker that woke late after the pass measures a frame too short, which makes ordinary waits
// look like hitches, and one that woke late after the frame measures it too long, which hides
// a hitch. So the middle one of the last three counts, and one wrong measurement changes
// nothing. A frame's length seldom changes, so once three are known it is measured again only
// when the last is a second old, or when a pass looks held up: each measurement is a wake of
// the worker's own.
class PassSchedule {
  public:
    explicit PassSchedule(std::int64_t firstDue) : due_(firstDue) {}

    std::int64_t due() const { return due_; }

    // The frame's length as the schedule uses it: 0 until one was measured; of two, the shorter,
    // so that one stretched frame does not hide a hitch; of three, the middle one.
    std::int64_t frame() const {
        const std::int64_t a = frames_[0];
        const std::int64_t b = frames_[1];
        const std::int64_t c = frames_[2];
        if (b == 0) return a;
        if (c == 0) return a < b ? a : b;
        if (a < b) return b < c ? b : (a < c ? c : a);
        return a < c ? a : (b < c ? c : b);
    }

    // Whether to time the host's next frame from the return at `now` of the pass due at due():
    // when the frame known is missing or old or this pass looks held up, and the frame would end
    // well before the next pass can be due, so that timing it delays no pass.
    bool ShouldTimeAFrame(std::int32_t delayMs, std::int64_t now) const {
        if (delayMs <= 0) return false;
        if (frames_[2] != 0 && now - measuredAt_ < kFrameKeptNanos && !Hitched(now)) {
            return false;
        }
        const std::int64_t next = DeadlineAfter(due_, delayMs * kNanosPerMilli);
        return next > now && next - now > 2 * frame();
    }

    // The host's next frame came `nanos` after a pass's return, and ended at `at`.
    void FrameTook(std::int64_t nanos, std::int64_t at) {
        if (nanos <= 0) return;
        frames_[2] = frames_[1];
        frames_[1] = frames_[0];
        frames_[0] = nanos;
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
    std::array<std::int64_t, 3>
        frames_{};                 // the last three measured, the latest first; 0: none yet
    std::int64_t measuredAt_ = 0;  // when the latest ended
};
