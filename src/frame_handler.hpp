#pragma once

#include <atomic>
#include <cstdint>

class ChromyxCars;

// Which thread's frames are the plugin's. What the chords and the colour passes keep from frame
// to frame is for one thread alone, and a host may run its hooked call on more than one: a
// loading thread, a render thread, a loop that moves to a thread of its own.
//
// The thread that runs the frames owns them. Another thread takes over once the owner has not
// come through for about a second (it ended, idles, or stalls behind a loading screen while a
// loading thread runs the call); the owner it took over from takes them back at its first frame,
// so that a chord pressed right after a loading screen is answered (a frame later where the other
// thread's frame was under way just then). A frame never waits, and two threads never run the
// plugin's frame at once.
class FrameOwner {
  public:
    static constexpr std::int64_t kAwayNanos = 1000000000;

    // A frame of `thread` at `nowNanos`: true when it is the plugin's; its end is then EndFrame.
    [[nodiscard]] bool BeginFrame(std::uint32_t thread, std::int64_t nowNanos) noexcept;
    void EndFrame() noexcept;

  private:
    [[nodiscard]] bool MayTakeOver(std::uint32_t thread, std::uint32_t owner,
                                   std::int64_t nowNanos) const noexcept;

    // Thread ids of the system, never 0. A thread that may not take over only reads them, so
    // it never keeps the owner's frame out.
    std::atomic<std::uint32_t> owner_{0};      // 0: no frame yet
    std::atomic<std::uint32_t> displaced_{0};  // the owner the last takeover left, or 0
    std::atomic<std::int64_t> ownerSeen_{0};   // when the owner's last frame began
    std::atomic<std::uint32_t> running_{0};    // the thread in the plugin's frame now, or 0
    static_assert(std::atomic<std::int64_t>::is_always_lock_free,
                  "the frame takes no lock, not even inside an atomic");
};

// Puts the plugin's handler of the host's frame on the host event: on the owner's frames, the
// key chords, then the colour pass if the worker asked for one. The first handler on the event
// is what hooks the host's frame; the worker learns whether the host's frames reach it.
void RegisterFrameHandler(ChromyxCars& cars);
