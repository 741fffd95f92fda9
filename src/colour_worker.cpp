#include "src/colour_worker.hpp"

#include <string>
#include <thread>

#include "injector/contained.hpp"
#include "src/chromyx_cars.hpp"
#include "src/colour_pass.hpp"
#include "src/pass_schedule.hpp"
#include "src/pause.hpp"
#include "src/platform.hpp"
#include "src/settings.hpp"

namespace {

// With no pause wanted and no host frames to follow, this keeps an idle worker off the CPU.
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

bool ColourWorker::Seams::RunPass(MainThreadPass& handOff, std::uint8_t colour) {
    if (!handOff.served()) return false;
    handOff.RunPass(colour);
    return true;
}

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
    for (;;) {
        bool followedFrame = false;
        if (cars.enabled.load()) {
            followedFrame = seams_.RunPass(handOff_, static_cast<std::uint8_t>(cars.colourIndex));
            cars.colourIndex = NextColour(cars.colourIndex);
        }

        const std::int32_t delay = cars.delayMs.load();
        if (delay > 0 || followedFrame) {
            const std::int64_t returned = now();
            if (followedFrame && schedule.ShouldTimeAFrame(delay, returned)) {
                // One frame, timed while the worker would only wait: it tells a pass that
                // waited for its frame from one that a hitch of the host held up.
                handOff_.WaitForFrame();
                const std::int64_t frameEnd = now();
                schedule.FrameTook(frameEnd - returned, frameEnd);
            }
            schedule.Advance(delay, returned);
            PauseUntil(schedule.due(), now, sleepMs);
        } else if (handOff_.served()) {
            handOff_.WaitForFrame();  // one pass per host frame, not a spin
        } else {
            sleepMs(kIdleFrameMs);
        }
    }
}
