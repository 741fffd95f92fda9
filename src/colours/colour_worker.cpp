#include "src/colours/colour_worker.hpp"

#include "src/chromyx_cars.hpp"
#include "src/colours/clock.hpp"
#include "src/colours/colour_pass.hpp"
#include "src/colours/pass_schedule.hpp"
#include "src/colours/pause.hpp"
#include "src/platform/platform.hpp"

namespace {

// With no pause wanted and no host frame to wait for (none reach us, or cycling is off), this
// keeps the worker off the CPU.
constexpr std::uint32_t kIdleFrameMs = 16;

}  // namespace

void ColourWorker::Seams::RunPassWithoutHostFrames(std::uint8_t /*colour*/) {}

std::int64_t ColourWorker::Seams::Now() {
    return SteadyNowNanos();
}

void ColourWorker::Seams::SleepMs(std::uint32_t milliseconds) {
    platform::Platform().sleepMs(milliseconds);
}

ColourWorker::Seams& ColourWorker::HostSeams() {
    static Seams seams;
    return seams;
}

void ColourWorker::Run(ChromyxCars& cars) {
    const auto now = [this] { return seams_.Now(); };
    const auto sleepMs = [this](std::uint32_t milliseconds) { seams_.SleepMs(milliseconds); };
    const bool hostFrames = seams_.PassesOnHostFrames() && handOff_.served();
    PassSchedule schedule(now());
    for (;;) {
        // The pass due at schedule.due(). Where the host's frames reach us, the first of them
        // at or after that time runs it, and its clock reading times the next: the worker's
        // own wake-up, late on a busy machine, plays no part. Otherwise, and while cycling is
        // off, the worker sleeps until then.
        const auto colour = static_cast<std::uint8_t>(cars.colourIndex);
        bool ran = false;
        std::int64_t ranAt = 0;
        std::int64_t frame = 0;
        bool on = cars.enabled.load();
        if (!hostFrames || !on) {
            PauseUntil(schedule.due(), now, sleepMs);
            ranAt = now();
            on = cars.enabled.load();  // read by the pass, at its start
            if (!hostFrames && on) {
                seams_.RunPassWithoutHostFrames(colour);
                ran = true;
            }
        }
        if (hostFrames && on) {
            const MainThreadPass::Served served =
                handOff_.RunPassAt(schedule.due(), colour, cars.enabled);
            ran = served.ran;
            ranAt = served.at;
            frame = served.gap > 0 ? served.gap : PassSchedule::kFrameUnknown;
        }
        if (ran) cars.colourIndex = NextColour(cars.colourIndex);

        const std::int32_t delay = cars.delayMs.load();
        schedule.Advance(delay, ranAt, frame);
        if (frame == 0 && delay <= 0) sleepMs(kIdleFrameMs);
    }
}
