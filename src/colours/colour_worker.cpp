#include "src/colours/colour_worker.hpp"

#include <string>
#include <thread>

#include "injector/contained.hpp"
#include "src/chromyx_cars.hpp"
#include "src/colours/colour_pass.hpp"
#include "src/colours/pass_schedule.hpp"
#include "src/colours/pause.hpp"
#include "src/colours/performance_counter.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings.hpp"

namespace {

// With no pause wanted and no host frames to follow, or while the host's first frames are
// awaited, this keeps the worker off the CPU.
constexpr std::uint32_t kIdleFrameMs = 16;

void WriteStartupLog(PluginLog& log, StartupReport& startup) {
    // Off the loader's thread, before the log goes out: copies that ended games left.
    RemoveSaveLeftovers(startup.settingsPath);
    if (startup.composeLog) {
        startup.logPath = log.Settle();  // the log's own name, or the one beside a held log
        startup.logText = startup.Compose();
    }
    if (startup.logText.empty()) return;
    static_cast<void>(log.Start(startup.logText));  // no log: the plugin works on without it
    std::string().swap(startup.logText);            // written once; the text is not needed again
}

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

void ColourWorker::Start(ChromyxCars& cars) {
    std::thread(&ChromyxCars::RunColourCycle, &cars).detach();
}

void ColourWorker::Run(ChromyxCars& cars) {
    // No log this session: the colours cycle all the same.
    injector::contained([&cars] { WriteStartupLog(cars.log, cars.startup); });
    const auto now = [this] { return seams_.Now(); };
    const auto sleepMs = [this](std::uint32_t milliseconds) { seams_.SleepMs(milliseconds); };
    PassSchedule schedule(now());
    bool hostRanAPass = false;
    for (;;) {
        // The pass due at schedule.due(). Where the host's frames reach us, the first of them
        // stamped at or after that time runs it, and its stamp times the next: the worker's own
        // wake-up, late on a busy machine, plays no part. Otherwise, and while cycling is off,
        // the worker sleeps until then.
        const bool hostFrames = seams_.PassesOnHostFrames() && handOff_.served();
        const auto colour = static_cast<std::uint8_t>(cars.colourIndex);
        std::uint32_t ran = 0;
        std::int64_t ranAt = 0;
        std::int64_t frame = hostFrames ? handOff_.framePeriod() : 0;
        bool on = cars.enabled.load();
        if (!hostFrames || !on) {
            PauseUntil(schedule.due(), now, sleepMs);
            ranAt = now();
            on = cars.enabled.load();  // read by the pass, at its start
            if (!hostFrames && on) {
                seams_.RunPassWithoutHostFrames(colour);
                ran = 1;
            }
        }
        if (hostFrames && on) {
            // Never asked for further ahead than the stamps can tell.
            const std::int64_t mostAhead = MainThreadPass::MostAheadNanos();
            if (schedule.due() > mostAhead) PauseUntil(schedule.due() - mostAhead, now, sleepMs);
            // A pause shorter than half a frame makes every pass due in the frame after the one
            // before: the host runs them on until something changes. To tell, the first pass
            // waits until the host has stamped two frames.
            while (frame == 0) {
                sleepMs(kIdleFrameMs);
                frame = handOff_.framePeriod();
            }
            const std::int32_t delay = cars.delayMs.load();
            const bool run = delay <= 0 || (frame > 0 && delay * kNanosPerMilli * 2 < frame);
            // The host's frame reads the switch again: one that came after a switch-off
            // recolours nothing.
            const MainThreadPass::Served passes =
                handOff_.RunPassesAt(schedule.due(), colour, {&cars.enabled, &cars.delayMs},
                                     run ? delay : MainThreadPass::kNoRun);
            ran = passes.ran;
            ranAt = passes.at;
            frame = hostRanAPass ? handOff_.framePeriod() : PassSchedule::kFirstHostFrame;
            hostRanAPass = true;
        }
        for (std::uint32_t pass = 0; pass < ran; ++pass) {
            cars.colourIndex = NextColour(cars.colourIndex);
        }

        const std::int32_t delay = cars.delayMs.load();
        schedule.Advance(delay, ranAt, frame);
        if (!hostFrames && delay <= 0) sleepMs(kIdleFrameMs);
    }
}
