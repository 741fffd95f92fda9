/*
 * Gets in the way of the plugin's settings file on chosen frames and reports what the file holds.
 * The frame loop calls BeforeFrame ahead of each frame; IniLock and SaveLockHold take hold when
 * the frame enters their ranges and let go when it leaves them. A handle kept between calls tells
 * them what is already done, and their destructors release what is left.
 */
#include "simhost/ini_lock.hpp"

#include <windows.h>

#include "simhost/report.hpp"

namespace simhost {
namespace {

// The plugin's own name for it, relative to the current directory.
constexpr char kSettingsFile[] = ".\\ChromyxCars.ini";

}  // namespace

IniLock::~IniLock() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

void IniLock::BeforeFrame(std::int32_t frame) {
    bool wanted = false;
    for (const FrameRange& range : ranges_) {
        // Both ends count, and ranges that touch act as one hold: 3 to 5 and 6 to 8 stay held from
        // 3 through 8.
        wanted = wanted || (frame >= range.firstFrame && frame <= range.lastFrame);
    }
    if (wanted && handle_ == nullptr) {
        const DWORD share = sharesWriting_ ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
        HANDLE file = CreateFileA(kSettingsFile, GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // handle_ stays null here, so the open is tried again, and reported again, on each later
        // frame in the range.
        if (file == INVALID_HANDLE_VALUE) {
            TheReport().Line(
                sharesWriting_ ? "ini_hold %d failed error=%lu" : "ini_lock %d failed error=%lu",
                static_cast<int>(frame), GetLastError());
            return;
        }
        handle_ = file;
        TheReport().Line(sharesWriting_ ? "ini_hold %d held" : "ini_lock %d held",
                         static_cast<int>(frame));
    } else if (!wanted && handle_ != nullptr) {
        CloseHandle(handle_);
        handle_ = nullptr;
        TheReport().Line(sharesWriting_ ? "ini_hold %d released" : "ini_lock %d released",
                         static_cast<int>(frame));
    }
}

// The lock is held by a thread of its own: a mutex taken by the frame loop's thread would let
// that same thread's saves through.
struct SaveLockThread {
    std::wstring name;
    HANDLE taken = nullptr;    // set once the lock is held, or could not be
    HANDLE release = nullptr;  // set to let go
    bool held = false;
};

namespace {

DWORD WINAPI HoldSaveLock(void* parameter) {
    auto& hold = *static_cast<SaveLockThread*>(parameter);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, hold.name.c_str());
    // A zero wait tries once, so a lock owned elsewhere is reported as failed instead of stalling
    // the frame loop.
    hold.held = mutex != nullptr && WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
    // held must be written before this: the frame loop reads it once the event is set.
    SetEvent(hold.taken);
    if (hold.held) {
        WaitForSingleObject(hold.release, INFINITE);
        // A mutex can only be released by the thread that owns it, so Release merely signals this
        // one.
        ReleaseMutex(mutex);
    }
    if (mutex != nullptr) CloseHandle(mutex);
    return 0;
}

}  // namespace

SaveLockHold::SaveLockHold(const std::vector<FrameRange>& ranges) : ranges_(ranges) {}

SaveLockHold::~SaveLockHold() {
    Release();
}

void SaveLockHold::Release() {
    if (handle_ == nullptr) return;
    SetEvent(state_->release);
    // The thread still uses the events and state_, so it must have ended before they are closed
    // and freed.
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    CloseHandle(state_->taken);
    CloseHandle(state_->release);
    handle_ = nullptr;
    state_.reset();
}

void SaveLockHold::BeforeFrame(std::int32_t frame) {
    bool wanted = false;
    for (const FrameRange& range : ranges_) {
        wanted = wanted || (frame >= range.firstFrame && frame <= range.lastFrame);
    }
    if (wanted && handle_ == nullptr) {
        wchar_t full[MAX_PATH] = {};
        const DWORD length = GetFullPathNameW(L".\\ChromyxCars.ini", MAX_PATH, full, nullptr);
        CharUpperBuffW(full, length);
        state_ = std::make_unique<SaveLockThread>();
        SaveLockThread* hold = state_.get();
        hold->name = L"ChromyxCars save ";
        // A backslash in a kernel object name marks a namespace, so the path gets slashes:
        // C:\Games\ChromyxCars.ini gives "ChromyxCars save C:/GAMES/CHROMYXCARS.INI".
        for (DWORD i = 0; i < length; ++i) hold->name += full[i] == L'\\' ? L'/' : full[i];
        hold->taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        hold->release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        handle_ = CreateThread(nullptr, 0, HoldSaveLock, hold, 0, nullptr);
        WaitForSingleObject(hold->taken, INFINITE);
        // handle_ is set even when the lock was not obtained, so a failed try is not repeated
        // within the range.
        TheReport().Line(hold->held ? "save_lock %d held" : "save_lock %d failed",
                         static_cast<int>(frame));
    } else if (!wanted && handle_ != nullptr) {
        Release();
        TheReport().Line("save_lock %d released", static_cast<int>(frame));
    }
}

namespace {

// The value of the first line "NAME=..." of the ASCII text, "-" for none.
std::string ValueOf(const std::string& text, const std::string& name) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, name.size() + 1, name + "=") == 0) {
            // For ENABLE in "ENABLE=1\r\n" the line ends at 8, so 8 - 0 - 6 - 1 = 1 character is
            // taken. "ENABLE=" gives an empty value, not "-".
            return text.substr(at + name.size() + 1, end - at - name.size() - 1);
        }
        at = end + 1;
    }
    return "-";
}

}  // namespace

void IniWatch::BeforeFrame(std::int32_t frame) {
    HANDLE file = CreateFileA(kSettingsFile, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string text;
    // A file that cannot be opened, because it is missing or IniLock holds it unshared, leaves the
    // text empty and reads as "- -".
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE && read > 0) {
            text.append(buffer, read);
        }
        CloseHandle(file);
    }
    const std::string values = ValueOf(text, "ENABLE") + " " + ValueOf(text, "DELAY");
    // last_ starts empty and values holds at least a space, so the first call always reports.
    if (values == last_) return;
    last_ = values;
    TheReport().Line("ini %d %s", static_cast<int>(frame), values.c_str());
}

}  // namespace simhost
