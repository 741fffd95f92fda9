#include <chrono>

#include "src/chromyx_cars.hpp"
#include "src/colour_pass.hpp"
#include "src/pass_schedule.hpp"
#include "src/pause.hpp"
#include "src/platform.hpp"

namespace {

#ifdef CHROMYX_PASS_ON_WORKER_THREAD
// Test-only build: the pass runs on the worker itself, racing the host's own changes.
constexpr bool kPassOnWorkerThread = true;
#else
constexpr bool kPassOnWorkerThread = false;
#endif

// With no pause wanted and no host frames to follow, this keeps an idle worker off the CPU.
constexpr std::uint32_t kIdleFrameMs = 16;

std::int64_t SteadyNowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PlatformSleep(std::uint32_t milliseconds) {
    platform::Platform().sleepMs(milliseconds);
}

}  // namespace

void ChromyxCars::RunColourCycle() {
    try {
        WriteStartupLog();
    } catch (...) {
        // No log this session; the colours cycle all the same.
    }
    PassSchedule schedule(SteadyNowNanos());
    for (;;) {
        bool followedFrame = false;
        if (enabled.load()) {
            if (kPassOnWorkerThread) {
                RecolourVehicles(static_cast<std::uint8_t>(colourIndex));
            } else if (mainThreadPass.served()) {
                mainThreadPass.RunPass(static_cast<std::uint8_t>(colourIndex));
                followedFrame = true;
            }
            colourIndex = NextColour(colourIndex);
        }

        const std::int32_t delay = delayMs.load();
        if (delay > 0 || followedFrame) {
            const std::int64_t returned = SteadyNowNanos();
            if (followedFrame && schedule.HasRoomToTimeAFrame(delay, returned)) {
                // One frame, timed while the worker would only wait: it tells a pass that
                // waited for its frame from one that a hitch of the host held up.
                mainThreadPass.WaitForFrame();
                schedule.FrameTook(SteadyNowNanos() - returned);
            }
            schedule.Advance(delay, returned);
            PauseUntil(schedule.due(), SteadyNowNanos, PlatformSleep);
        } else if (mainThreadPass.served()) {
            mainThreadPass.WaitForFrame();  // one pass per host frame, not a spin
        } else {
            platform::Platform().sleepMs(kIdleFrameMs);
        }
    }
}
