/*
 * Opens the log in the current directory for reading and keeps the handle, whose share mode limits
 * what others can do to the file until it is closed.
 */
#include "simhost/log_hold.hpp"

#include <windows.h>

#include "simhost/report.hpp"

namespace simhost {

LogHold::~LogHold() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

void LogHold::Hold(const std::string& sharing, void (*closeAtThreadStart)(void* handle)) {
    const bool untilThread = sharing == "read-until-thread";
    if (untilThread && closeAtThreadStart == nullptr) {
        TheReport().Line("log_hold failed no exit probe");
        return;
    }
    const DWORD share =
        sharing == "read-write" ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    HANDLE file = CreateFileW(L".\\ChromyxCars.log", GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        TheReport().Line("log_hold failed error=%lu", GetLastError());
        return;
    }
    TheReport().Line("log_hold held %s", sharing.c_str());
    if (untilThread) {
        // The handle now belongs to the callee; handle_ stays null so that the destructor does not
        // close it a second time.
        closeAtThreadStart(file);
    } else {
        handle_ = file;
    }
}

}  // namespace simhost
