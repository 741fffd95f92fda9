/*
 * Appends the call site's five bytes to a report when the process ends, and closes one handed-over
 * handle when a thread starts. Both are set up beforehand through the exported functions; DllMain
 * does the work when the loader calls it.
 */
#include "simhost/exit_probe.hpp"

#include <windows.h>

#include <cstdio>

namespace {

char reportPath[MAX_PATH * 4];
const std::uint8_t* callSite = nullptr;
void* volatile closeAtThreadStart = nullptr;

void AppendSiteLine() {
    if (callSite == nullptr || reportPath[0] == '\0') return;
    char line[128];
    MEMORY_BASIC_INFORMATION info{};
    // The page may be gone or blocked by the time the process exits, and reading it then would
    // fault inside DllMain.
    const bool readable = VirtualQuery(callSite, &info, sizeof info) == sizeof info &&
                          info.State == MEM_COMMIT &&
                          (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
    int length = 0;
    if (readable) {
        length = std::snprintf(line, sizeof line, "site at_exit %02X %02X %02X %02X %02X\n",
                               callSite[0], callSite[1], callSite[2], callSite[3], callSite[4]);
    } else {
        length = std::snprintf(line, sizeof line, "site at_exit unreadable\n");
    }
    // Only a report that already exists is added to. The sharing flags admit other handles that
    // are still open on it for reading or writing.
    HANDLE file = CreateFileA(reportPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" __declspec(dllexport) void SimExitProbeArm(const char* path, const std::uint8_t* site) {
    lstrcpynA(reportPath, path, sizeof reportPath);
    callSite = site;
}

extern "C" __declspec(dllexport) void SimExitProbeCloseAtThreadStart(void* handle) {
    InterlockedExchangePointer(&closeAtThreadStart, handle);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
    if (reason == DLL_THREAD_ATTACH) {
        // The exchange takes the handle and empties the slot in one step, so one handle is closed
        // once however many threads start later.
        void* const handle = InterlockedExchangePointer(&closeAtThreadStart, nullptr);
        if (handle != nullptr) CloseHandle(handle);
    }
    // Only at process exit: the plugin has been detached and destroyed by then.
    if (reason == DLL_PROCESS_DETACH && processEnds != nullptr) AppendSiteLine();
    return TRUE;
}
