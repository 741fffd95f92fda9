#include "src/platform.hpp"

#include <windows.h>

#include <algorithm>

#include "src/wide_text.hpp"

namespace platform {
namespace {

void SystemMessageBox(const char* text, const char* caption, std::uint32_t flags) {
    ::MessageBoxW(nullptr, Utf16Text(text).c_str(), WidenedAscii(caption).c_str(), flags);
}

// A name or a value for the wide profile calls, from the ANSI code page (the plugin's own are
// ASCII; a section name read from the file goes back as it came); null stays null (the calls
// give it a meaning).
class WideArgument {
  public:
    explicit WideArgument(const char* text) : null_(text == nullptr) {
        if (text == nullptr) return;
        const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        text_.assign(static_cast<std::size_t>(std::max(length, 1)), L'\0');
        if (length > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, text_.data(), length);
        text_.pop_back();  // the terminator
    }
    const wchar_t* get() const { return null_ ? nullptr : text_.c_str(); }

  private:
    bool null_;
    std::wstring text_;
};

// Text the profile calls read, in the ANSI code page: at most size - 1 bytes and a terminator
// in `buffer`; the count of bytes before it. A character the code page cannot hold becomes
// "?", never the look-alike its best fit would give: "true" in full-width letters must not read
// as "true", nor a section named with an L-stroke as one named with a plain L.
std::uint32_t CopyAnsi(const wchar_t* text, std::uint32_t length, char* buffer,
                       std::uint32_t size) {
    if (size == 0) return 0;
    std::string ansi;
    if (length > 0) {
        const int wideLength = static_cast<int>(length);
        const int ansiLength = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, wideLength,
                                                     nullptr, 0, nullptr, nullptr);
        ansi.assign(static_cast<std::size_t>(std::max(ansiLength, 0)), '\0');
        if (ansiLength > 0) {
            ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, wideLength, ansi.data(),
                                  ansiLength, nullptr, nullptr);
        }
    }
    const auto copied = static_cast<std::uint32_t>(std::min<std::size_t>(ansi.size(), size - 1));
    std::copy_n(ansi.data(), copied, buffer);
    buffer[copied] = '\0';
    return copied;
}

void SystemGetProfileString(const char* section, const char* key, const char* defaultText,
                            char* buffer, std::uint32_t size, const wchar_t* file) {
    std::wstring value(std::max<std::uint32_t>(size, 1), L'\0');
    const DWORD length = ::GetPrivateProfileStringW(
        WideArgument(section).get(), WideArgument(key).get(), WideArgument(defaultText).get(),
        value.data(), static_cast<DWORD>(value.size()), file);
    CopyAnsi(value.data(), std::min<DWORD>(length, static_cast<DWORD>(value.size() - 1)), buffer,
             size);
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
                                     const wchar_t* file) {
    // Some writers report success on a full disk and leave only the error behind.
    ::SetLastError(ERROR_SUCCESS);
    if (::WritePrivateProfileStringW(WideArgument(section).get(), WideArgument(key).get(),
                                     WideArgument(value).get(), file) == FALSE) {
        return FailedCallError();
    }
    const DWORD error = ::GetLastError();
    return IsDiskFull(error) ? error : kNoError;
}

std::uint32_t SystemReadProfileList(const char* section, char* buffer, std::uint32_t size,
                                    const wchar_t* file) {
    if (size < 2) return 0;
    std::wstring list(size, L'\0');
    const DWORD length =
        section == nullptr
            ? ::GetPrivateProfileSectionNamesW(list.data(), size, file)
            : ::GetPrivateProfileSectionW(WideArgument(section).get(), list.data(), size, file);
    // A list cut short is said so as the system says it, two characters short of the buffer,
    // also when its ANSI form is what does not fit.
    const std::uint32_t cut = size - 2;
    if (length >= cut) {
        CopyAnsi(list.data(), cut, buffer, size);
        buffer[cut] = '\0';
        buffer[cut + 1] = '\0';
        return cut;
    }
    // The entries' NULs and the list's last one come along.
    const std::uint32_t copied = CopyAnsi(list.data(), length + 1, buffer, size);
    if (copied > cut) {
        buffer[cut] = '\0';
        buffer[cut + 1] = '\0';
        return cut;
    }
    buffer[copied] = '\0';
    return copied == 0 ? 0 : copied - 1;
}

void SystemForgetProfile(const wchar_t* file) {
    // The documented flush: the system drops what it keeps of the file.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
}

PathKind SystemPathKind(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
    }
    // Only a definite "not there" counts as missing: a file we may not look at must
    // never be replaced by the default writer.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                          : PathKind::kUnknown;
}

std::wstring SystemFullPath(const wchar_t* path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');  // the size it needs, with its terminator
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
FileHandle SystemOpenTextFile(const wchar_t* path, bool append) {
    HANDLE file =
        ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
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
bool ClearReadOnly(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           ::SetFileAttributesW(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != FALSE;
}

bool SystemRemoveFile(const wchar_t* path) {
    // The attributes are looked at only when the removal is refused: the log's removal at
    // every load then costs the one call.
    if (::DeleteFileW(path) != FALSE) return true;
    return ::GetLastError() == ERROR_ACCESS_DENIED && ClearReadOnly(path) &&
           ::DeleteFileW(path) != FALSE;
}

SystemError SystemCopyFile(const wchar_t* from, const wchar_t* to) {
    static_cast<void>(ClearReadOnly(to));  // a copy left behind by an earlier attempt
    return ::CopyFileW(from, to, FALSE) != FALSE ? kNoError : FailedCallError();
}

SystemError SystemMoveFile(const wchar_t* from, const wchar_t* to) {
    return ::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE
               ? kNoError
               : FailedCallError();
}

}  // namespace

const SystemError kNotWrittenWhole = ERROR_WRITE_FAULT;
const SystemError kIsAFolder = ERROR_DIRECTORY;
const SystemError kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
static_assert(kLongestProfileName + 1 == MAX_PATH);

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
        case ERROR_FILENAME_EXCED_RANGE:
            return ErrorCause::kNameTooLong;
        default:
            return ErrorCause::kOther;
    }
}

std::wstring FileCallName(const std::wstring& path) {
    if (path.size() < MAX_PATH) return path;
    // A drive's path (C:\...) or a share's (\\server\share\...), as the system's full
    // paths are; anything else, a relative name among them, cannot take the prefix.
    const bool drive = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
                       path[2] != L'.';
    if (drive) return L"\\\\?\\" + path;
    if (share) return L"\\\\?\\UNC" + path.substr(1);
    return path;
}

// Constant-initialised, so that it is usable during any static initialisation (the system's
// functions, GetKeyState's import among them, are addresses the linker fixes).
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an ApiOverride replaces it
Api currentApi{
    &::GetKeyState,        SystemMessageBox,    SystemGetProfileString, SystemWriteProfileString,
    SystemReadProfileList, SystemForgetProfile, SystemPathKind,         SystemFullPath,
    SystemSleep,           SystemPinOwnModule,  SystemOpenTextFile,     SystemWriteFile,
    SystemCloseFile,       SystemRemoveFile,    SystemCopyFile,         SystemMoveFile};

namespace {
// The table in use as it starts: the system's functions, copied before any override can begin.
const Api kSystemApi = currentApi;
}  // namespace

const Api& SystemApi() {
    return kSystemApi;
}

Api& ApiSlot() {
    return currentApi;
}

}  // namespace platform
