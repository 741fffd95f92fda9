#include "src/chromyx_cars.hpp"

#include <string>
#include <thread>

#include "injector/contained.hpp"
#include "src/frame_handler.hpp"
#include "src/log/log_text.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings.hpp"
#include "src/settings/text_file.hpp"

namespace {

// The file's full path from the current directory now; the name as it stands when it has none.
std::wstring FullPath(const wchar_t* name) {
    std::wstring full = platform::Platform().fullPath(name);
    return full.empty() ? std::wstring(name) : full;
}

// A later copy's one line, in a file of its own: ChromyxCars.log is the first copy's, which
// writes it from its worker and adds to it while the game runs, so another module's line there
// could be overwritten or cut. Whole or none; always with the UTF-8 mark, as the DLL's path may
// hold any character.
void WriteLaterCopyLog() {
    const std::string text = "\xEF\xBB\xBF" + LaterCopyText(platform::Platform().ownModulePath());
    static_cast<void>(ReplaceFileBytes(FullPath(kLaterCopyLogPath), TextFileBytes(text + "\n")));
}

}  // namespace

ChromyxCars::ChromyxCars(ColourWorker::Seams& workerSeams) : worker(workerSeams) {
    // This runs inside the loader's call into the library: nothing may escape into the host,
    // and a step that fails must not stop the ones after it.
    using injector::contained;
    // A player may keep an old DLL of the plugin beside the new one: two copies would answer
    // each chord twice and run two colour sequences. Only the first acts; a later one touches
    // neither the game nor the settings file, and says so.
    if (!contained([] { return platform::Platform().firstCopyInProcess(); }, true)) {
        contained([] { WriteLaterCopyLog(); });
        return;
    }
    // The worker and the hooked call run our code.
    contained([] { platform::Platform().pinOwnModule(); });
    contained([this] {
        // Removes the previous start's log now: the host may end before the worker runs.
        startup.logPath = FullPath(kLogPath);
        log.Begin(startup.logPath);
    });
    // A later copy's log is of this start only: one of an earlier start goes before any copy
    // after this one loads.
    contained([] { platform::Platform().removeFile(FullPath(kLaterCopyLogPath).c_str()); });
    contained([this] { LoadSettings(); });
    contained([this] { RegisterFrameHandler(*this); });
    contained([this] { startup.TakeHostFindings(); });
    // The worker's thread does the start-up chores before its first pass: the findings stand
    // once the load is done, the log file's creation costs more than the rest of the start-up,
    // and the loader's thread need not wait for either.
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
    startup.logPath = log.Settle();  // the log's own name, or the one beside a held log
    static_cast<void>(log.Start(startup.Compose()));  // no log: the plugin works on without it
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
