#include "src/platform.hpp"

#include <windows.h>

#include <cstdio>

namespace platform {
namespace {

void SystemMessageBox(const char* text, const char* caption, std::uint32_t flags) {
    ::MessageBoxA(nullptr, text, caption, flags);
}

void SystemGetProfileString(const char* section, const char* key, const char* defaultText,
                            char* buffer, std::uint32_t size, const char* file) {
    ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, file);
}

bool SystemWriteProfileString(const char* section, const char* key, const char* value,
                              const char* file) {
    return ::WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

bool SystemPathExists(const char* path) {
    if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
    // Only a definite "not there" counts as missing: a file we may not look at must
    // never be replaced by the default writer.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

void SystemSleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

void SystemPinOwnModule() {
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCSTR>(&SystemPinOwnModule), &self);
}

// C streams: a fraction of what the iostream machinery costs at start-up.
void* SystemOpenTextFile(const char* path, bool append) {
    return std::fopen(path, append ? "a" : "w");
}

bool SystemWriteFile(void* file, const char* bytes, std::uint32_t size) {
    return std::fwrite(bytes, 1, size, static_cast<std::FILE*>(file)) == size;
}

bool SystemCloseFile(void* file) {
    // The stream's buffer reaches the file only here, so a full disk often shows only here.
    return std::fclose(static_cast<std::FILE*>(file)) == 0;
}

bool SystemRemoveFile(const char* path) {
    return ::DeleteFileA(path) != FALSE;
}

// The system function itself, not the import's jump to it: HandleKeys calls it ten times a
// frame.
decltype(Api::getKeyState) SystemGetKeyState() {
    const HMODULE user32 = ::GetModuleHandleA("user32.dll");
    const FARPROC found = user32 == nullptr ? nullptr : ::GetProcAddress(user32, "GetKeyState");
    return found == nullptr
               ? &::GetKeyState
               : reinterpret_cast<decltype(Api::getKeyState)>(reinterpret_cast<void*>(found));
}

}  // namespace

const Api& SystemApi() {
    static const Api api{SystemGetKeyState(),      SystemMessageBox,   SystemGetProfileString,
                         SystemWriteProfileString, SystemPathExists,   SystemSleep,
                         SystemPinOwnModule,       SystemOpenTextFile, SystemWriteFile,
                         SystemCloseFile,          SystemRemoveFile};
    return api;
}

Api& Platform() {
    static Api api = SystemApi();
    return api;
}

WakeEvent::WakeEvent() : handle_(::CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

WakeEvent::~WakeEvent() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

void WakeEvent::signal() {
    ::SetEvent(handle_);
}

void WakeEvent::wait() {
    ::WaitForSingleObject(handle_, INFINITE);
}

}  // namespace platform
