#include "src/chromyx_cars.hpp"

#include <string>
#include <thread>

#include "injector/contained.hpp"
#include "src/frame_handler.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings.hpp"

namespace {

// The file's full path from the current directory now; the name as it stands when it has none.
std::wstring FullPath(const wchar_t* name) {
    std::wstring full = platform::Platform().fullPath(name);
    return full.empty() ? std::wstring(name) : full;
}

}  // namespace

ChromyxCars::ChromyxCars(ColourWorker::Seams& workerSeams) : worker(workerSeams) {
    // This runs inside the loader's call into the library: nothing may escape into the host,
    // and a step that fails must not stop the ones after it.
    using injector::contained;
    // The worker and the hooked call run our code.
    contained([] { platform::Platform().pinOwnModule(); });
    contained([this] {
        // Removes the previous start's log now: the host may end before the worker runs.
        startup.logPath = FullPath(kLogPath);
        log.Begin(startup.logPath);
    });
    contained([this] { LoadSettings(); });
    contained([this] { RegisterFrameHandler(*this); });
    contained([this] { startup.TakeHostFindings(); });
    // The worker's thread does the start-up chores before its first pass: the findings stand
    // once the load is done, the log file's creation costs more than the rest of the start-up,
    // and the loader's thread need not wait for either.
    startup.composeLog = true;
    const bool started = contained(
        [this] {
            std::thread([this] { RunWorkerThread(); }).detach();
            return true;
        },
        false);
    if (!started) {
        startup.cyclingUnavailable = true;
        contained([this] { DoStartupChores(); });
    }
}

void ChromyxCars::RunWorkerThread() {
    // No log this session: the colours cycle all the same.
    injector::contained([this] { DoStartupChores(); });
    worker.Run(*this);
}

void ChromyxCars::DoStartupChores() {
    RemoveSaveLeftovers(startup.settingsPath);
    if (startup.composeLog) {
        startup.logPath = log.Settle();  // the log's own name, or the one beside a held log
        startup.logText = startup.Compose();
    }
    if (startup.logText.empty()) return;
    static_cast<void>(log.Start(startup.logText));  // no log: the plugin works on without it
    std::string().swap(startup.logText);            // written once; the text is not needed again
}

void ChromyxCars::LoadSettings() {
    startup.settingsPath = FullPath(kSettingsPath);
    startup.settingsLoad = LoadSettingsFile(startup.settingsPath);
    const SettingsValues& values = startup.settingsLoad.values;
    enabled = values.enabled;
    delayMs = values.delayMs;
    keyIndex = values.keyIndex;
    keyAdd = values.keyAdd;
    keySub = values.keySub;
    keyToggle = values.keyToggle;
}
