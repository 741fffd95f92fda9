/*
 * Formats one event into a stack buffer, then writes it to the open file with a single call under
 * one lock shared by the whole process, so lines from different threads do not mix. Lines sent
 * before Open succeeds or after Close are dropped without an error.
 */
#include "simhost/report.hpp"

#include <windows.h>

#include <cstdio>

namespace simhost {
namespace {

CRITICAL_SECTION& ReportLock() {
    static CRITICAL_SECTION lock = [] {
        CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        return section;
    }();
    return lock;
}

}  // namespace

bool Report::Open(const std::string& path) {
    // Has the lock built here, on the opening thread, before the first line needs it.
    ReportLock();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    file_ = file;
    return true;
}

void Report::Close() {
    EnterCriticalSection(&ReportLock());
    if (file_ != nullptr) CloseHandle(static_cast<HANDLE>(file_));
    file_ = nullptr;
    LeaveCriticalSection(&ReportLock());
}

void Report::Line(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the length the full text would have had, so a 3000-character line is cut
    // to 1022 here, which leaves room for the newline.
    if (length > static_cast<int>(sizeof text) - 2) length = sizeof text - 2;
    text[length++] = '\n';
    EnterCriticalSection(&ReportLock());
    if (file_ != nullptr) {
        DWORD written = 0;
        WriteFile(static_cast<HANDLE>(file_), text, static_cast<DWORD>(length), &written, nullptr);
    }
    LeaveCriticalSection(&ReportLock());
}

Report& TheReport() {
    static Report report;
    return report;
}

}  // namespace simhost
