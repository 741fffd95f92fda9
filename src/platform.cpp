#include "src/platform.hpp"

#include <windows.h>

namespace platform {
namespace {

void SystemMessageBox(const char* text, const char* caption, std::uint32_t flags) {
    ::MessageBoxA(nullptr, text, caption, flags);
}

void SystemGetProfileString(const char* section, const char* key, const char* defaultText,
                            char* buffer, std::uint32_t size, const char* file) {
    ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, file);
}

// The error of the call just made, never 0 for a call that failed.
SystemError FailedCallError() {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

bool IsDiskFull(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

SystemError SystemWriteProfileString(const char* section, const char* key, const char* value,
                                     const char* file) {
    // Some writers report success on a full disk and leave only the error behind.
    ::SetLastError(ERROR_SUCCESS);
    if (::WritePrivateProfileStringA(section, key, value, file) == FALSE) return FailedCallError();
    const DWORD error = ::GetLastError();
    return IsDiskFull(error) ? error : kNoError;
}

std::uint32_t SystemReadProfileList(const char* section, char* buffer, std::uint32_t size,
                                    const char* file) {
    if (section == nullptr) return ::GetPrivateProfileSectionNamesA(buffer, size, file);
    return ::GetPrivateProfileSectionA(section, buffer, size, file);
}

void SystemForgetProfile(const char* file) {
    // The documented flush: the system drops what it keeps of the file.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
}

PathKind SystemPathKind(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
    }
    // Only a definite "not there" counts as missing: a file we may not look at must
    // never be replaced by the default writer.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                          : PathKind::kUnknown;
}

std::string SystemFullPath(const char* path) {
    std::string full(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameA(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, '\0');  // the size it needs, with its terminator
    }
}

void SystemSleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

void SystemPinOwnModule() {
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCSTR>(&SystemPinOwnModule), &self);
}

// The system's own file handles: a write reports a full disk at once, with nothing buffered
// in between to hide it.
FileHandle SystemOpenTextFile(const char* path, bool append) {
    HANDLE file =
        ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (append && ::SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR) {
        ::CloseHandle(file);
        return nullptr;
    }
    return static_cast<FileHandle>(file);
}

bool SystemWriteFile(FileHandle file, const char* bytes, std::uint32_t size) {
    // Text mode: each "\n" goes out as CR LF.
    std::string text;
    text.reserve(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n') text += '\r';
        text += bytes[i];
    }
    LARGE_INTEGER start{};
    const LARGE_INTEGER here{};
    if (::SetFilePointerEx(file, here, &start, FILE_CURRENT) == FALSE) return false;
    DWORD written = 0;
    if (::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
            FALSE &&
        written == text.size()) {
        return true;
    }
    // What went in is taken out again: the file ends where it did before this write.
    if (::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE) ::SetEndOfFile(file);
    return false;
}

bool SystemCloseFile(FileHandle file) {
    return ::CloseHandle(file) != FALSE;
}

// A file of ours that may be read-only (a copy takes its source's attributes) must not
// stay in the way; a folder of that name keeps its attributes. True when it was cleared.
bool ClearReadOnly(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           ::SetFileAttributesA(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != FALSE;
}

bool SystemRemoveFile(const char* path) {
    // The attributes are looked at only when the removal is refused: the log's removal at
    // every load then costs the one call.
    if (::DeleteFileA(path) != FALSE) return true;
    return ::GetLastError() == ERROR_ACCESS_DENIED && ClearReadOnly(path) &&
           ::DeleteFileA(path) != FALSE;
}

SystemError SystemCopyFile(const char* from, const char* to) {
    static_cast<void>(ClearReadOnly(to));  // a copy left behind by an earlier attempt
    return ::CopyFileA(from, to, FALSE) != FALSE ? kNoError : FailedCallError();
}

SystemError SystemMoveFile(const char* from, const char* to) {
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE
               ? kNoError
               : FailedCallError();
}

}  // namespace

const SystemError kNotWrittenWhole = ERROR_WRITE_FAULT;
const SystemError kIsAFolder = ERROR_DIRECTORY;

ErrorCause CauseOf(SystemError error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ErrorCause::kMissing;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return ErrorCause::kInUse;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_READ_ONLY:
            return ErrorCause::kDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ErrorCause::kDiskFull;
        case ERROR_DIRECTORY:
            return ErrorCause::kFolder;
        default:
            return ErrorCause::kOther;
    }
}

const Api& SystemApi() {
    static const Api api{&::GetKeyState,
                         SystemMessageBox,
                         SystemGetProfileString,
                         SystemWriteProfileString,
                         SystemReadProfileList,
                         SystemForgetProfile,
                         SystemPathKind,
                         SystemFullPath,
                         SystemSleep,
                         SystemPinOwnModule,
                         SystemOpenTextFile,
                         SystemWriteFile,
                         SystemCloseFile,
                         SystemRemoveFile,
                         SystemCopyFile,
                         SystemMoveFile};
    return api;
}

Api& ApiSlot() {
    static Api api = SystemApi();
    return api;
}

}  // namespace platform
