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
        wanted = wanted || (frame >= range.firstFrame && frame <= range.lastFrame);
    }
    if (wanted && handle_ == nullptr) {
        const DWORD share = sharesWriting_ ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
        HANDLE file = CreateFileA(kSettingsFile, GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

}  // namespace simhost
