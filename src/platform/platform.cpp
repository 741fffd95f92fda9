#include "src/platform/platform.hpp"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "src/platform/decimal_text.hpp"
#include "src/platform/wide_text.hpp"

namespace platform {

// The long form of a full path, which lifts MAX_PATH's limit: made and taken off here only.
namespace {
constexpr std::wstring_view kLongForm = L"\\\\?\\";
constexpr std::wstring_view kLongShareForm = L"\\\\?\\UNC\\";
}  // namespace

std::wstring FileCallName(const std::wstring& path) {
    if (path.size() < MAX_PATH) return path;
    // A drive's path (C:\...) or a share's (\\server\share\...), as the system's full
    // paths are; anything else, a relative name among them, cannot take the prefix.
    const bool drive = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
                       path[2] != L'.';
    if (drive) return std::wstring(kLongForm) + path;
    if (share) return std::wstring(kLongShareForm) + path.substr(2);
    return path;
}

std::wstring UpperCase(std::wstring name) {
    ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

namespace {

// A full path the system gave, in the ordinary form.
std::wstring OrdinaryForm(const std::wstring& path) {
    if (path.rfind(kLongShareForm, 0) == 0) return L"\\\\" + path.substr(kLongShareForm.size());
    if (path.rfind(kLongForm, 0) == 0) return path.substr(kLongForm.size());
    return path;
}

std::int16_t SystemGetKeyState(int virtualKey) {
    return ::GetKeyState(virtualKey);
}

void SystemMessageBox(const char* text, const char* caption, std::uint32_t flags) {
    ::MessageBoxW(nullptr, WideText(text).c_str(), WideText(caption).c_str(), flags);
}

// A name or a value for the wide profile calls, from the ANSI code page (the plugin's own are
// ASCII; a section name read from the file goes back as it came); null stays null (the calls
// give it a meaning).
class WideArgument {
  public:
    explicit WideArgument(const char* text)
        : null_(text == nullptr), text_(null_ ? std::wstring() : WideText(text, CodePage::kAnsi)) {}
    const wchar_t* get() const { return null_ ? nullptr : text_.c_str(); }

  private:
    bool null_;
    std::wstring text_;
};

std::string SystemGetProfileString(const char* section, const char* key, const char* defaultText,
                                   std::uint32_t longest, const wchar_t* file) {
    std::wstring value(longest + 1, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(
        WideArgument(section).get(), WideArgument(key).get(), WideArgument(defaultText).get(),
        value.data(), static_cast<DWORD>(value.size()), file);
    value.resize(std::min<std::size_t>(length, longest));
    std::string ansi = NarrowText(value, CodePage::kAnsi);
    if (ansi.size() > longest) ansi.resize(longest);
    return ansi;
}

// The error of the call just made, never 0 for a call that failed.
SystemError FailedCallError() {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

PathKind SystemPathKind(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(FileCallName(path).c_str());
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

// A mutex named after this process, in the session's own namespace: the first copy of the
// plugin makes it and holds it to the end of the process, and any copy after it finds it there.
// A copy of the DLL under another name is a module of its own, with statics of its own, so only a
// named object of the system is seen by both.
class ProcessMark {
  public:
    // The error is read right after the call: it sets it to "already exists" or clears it.
    ProcessMark()
        : name_(L"Local\\ChromyxCars.loaded." + WideText(ToDecimalText(::GetCurrentProcessId()))),
          handle_(::CreateMutexW(nullptr, FALSE, name_.c_str())),
          foundThere_(handle_ != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {}
    ~ProcessMark() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    ProcessMark(const ProcessMark&) = delete;
    ProcessMark& operator=(const ProcessMark&) = delete;
    ProcessMark(ProcessMark&&) = delete;
    ProcessMark& operator=(ProcessMark&&) = delete;

    [[nodiscard]] bool foundThere() const { return foundThere_; }

  private:
    std::wstring name_;
    HANDLE handle_;
    bool foundThere_;
};

bool SystemFirstCopyInProcess() {
    // Made once a module, at its first question: the answer holds for as long as it is loaded.
    static const ProcessMark mark;
    return !mark.foundThere();
}

std::wstring SystemOwnModulePath() {
    HMODULE self = nullptr;
    if (::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&SystemOwnModulePath), &self) == FALSE) {
        return {};
    }
    // A name cut to fit fills the buffer to its end: then again, with room for a longer one.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return OrdinaryForm(path);
        }
        path.assign(path.size() * 2, L'\0');
    }
}

// The system's own file handles: a write reports a full disk at once, with nothing buffered
// in between to hide it.
SystemError SystemOpenFile(const wchar_t* path, FileOpen how, FileHandle& file) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ;
    DWORD creation = OPEN_EXISTING;
    switch (how) {
        case FileOpen::kCreate:
            access = GENERIC_WRITE;
            creation = CREATE_ALWAYS;
            break;
        case FileOpen::kAppend:
            access = GENERIC_WRITE;
            creation = OPEN_ALWAYS;
            break;
        case FileOpen::kCreateNew:
            creation = CREATE_NEW;
            break;
        case FileOpen::kUpdate:
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
            break;
        case FileOpen::kRead:
            access = GENERIC_READ;
            share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            break;
    }
    file = nullptr;
    HANDLE handle = ::CreateFileW(FileCallName(path).c_str(), access, share, nullptr, creation,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FailedCallError();
    if (how == FileOpen::kAppend &&
        ::SetFilePointer(handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR) {
        const SystemError error = FailedCallError();
        ::CloseHandle(handle);
        return error;
    }
    file = static_cast<FileHandle>(handle);
    return kNoError;
}

SystemError SystemWriteFile(FileHandle file, const char* bytes, std::uint32_t size) {
    LARGE_INTEGER start{};
    const LARGE_INTEGER here{};
    if (::SetFilePointerEx(file, here, &start, FILE_CURRENT) == FALSE) return FailedCallError();
    DWORD written = 0;
    const BOOL wrote = ::WriteFile(file, bytes, size, &written, nullptr);
    if (wrote != FALSE && written == size) return kNoError;
    // A short write without an error is a full disk.
    const SystemError error = wrote == FALSE ? FailedCallError() : SystemError{ERROR_DISK_FULL};
    // What went in is taken out again: the file ends where it did before this write.
    if (::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE) ::SetEndOfFile(file);
    return error;
}

SystemError SystemReadFile(FileHandle file, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) == FALSE) return FailedCallError();
    constexpr LONGLONG kLargestRead = 0x7FFFFFFF;  // what one string of ours holds here
    if (size.QuadPart > kLargestRead) return ERROR_FILE_TOO_LARGE;
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        return FailedCallError();
    }
    // One more byte than the size: a file that grew meanwhile shows as not what was asked.
    bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);
    std::size_t got = 0;
    for (;;) {
        DWORD read = 0;
        const auto asked = static_cast<DWORD>(bytes.size() - got);
        if (::ReadFile(file, bytes.data() + got, asked, &read, nullptr) == FALSE) {
            const SystemError error = FailedCallError();
            bytes.clear();
            return error;
        }
        got += read;
        if (read == 0 || got == bytes.size()) break;
    }
    bytes.resize(got);
    return kNoError;
}

SystemError SystemSeekFile(FileHandle file, std::uint32_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE ? kNoError
                                                                      : FailedCallError();
}

SystemError SystemEndFileHere(FileHandle file) {
    return ::SetEndOfFile(file) != FALSE ? kNoError : FailedCallError();
}

SystemError SystemFileFacts(FileHandle file, FileFacts& facts) {
    // The standard information only: the whole of GetFileInformationByHandle asks the volume
    // too, at twenty times the cost under Wine.
    FILE_STANDARD_INFO information{};
    if (::GetFileInformationByHandleEx(file, FileStandardInfo, &information, sizeof information) ==
        FALSE) {
        return FailedCallError();
    }
    facts.links = information.NumberOfLinks;
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) == FALSE) {
        return FailedCallError();
    }
    facts.attributes = basic.FileAttributes;
    facts.finalPath.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, facts.finalPath.data(),
                                                         static_cast<DWORD>(facts.finalPath.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            facts.finalPath.clear();
            break;
        }
        if (length < facts.finalPath.size()) {
            facts.finalPath.resize(length);
            break;
        }
        facts.finalPath.assign(length, L'\0');  // the size it needs, with its terminator
    }
    facts.finalPath = OrdinaryForm(facts.finalPath);
    return kNoError;
}

bool SystemCloseFile(FileHandle file) {
    return ::CloseHandle(file) != FALSE;
}

// A file of ours that may be read-only must not stay in the way; a folder of that name keeps
// its attributes. True when it was cleared.
bool ClearReadOnly(const wchar_t* path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           ::SetFileAttributesW(path, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != FALSE;
}

bool SystemRemoveFile(const wchar_t* path) {
    const std::wstring name = FileCallName(path);
    // The attributes are looked at only when the removal is refused: the log's removal at
    // every load then costs the one call.
    if (::DeleteFileW(name.c_str()) != FALSE) return true;
    return ::GetLastError() == ERROR_ACCESS_DENIED && ClearReadOnly(name.c_str()) &&
           ::DeleteFileW(name.c_str()) != FALSE;
}

// Within one folder, so a rename: MOVEFILE_WRITE_THROUGH would only matter for a copy to
// another volume.
SystemError SystemMoveFile(const wchar_t* from, const wchar_t* to) {
    return ::MoveFileExW(FileCallName(from).c_str(), FileCallName(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING) != FALSE
               ? kNoError
               : FailedCallError();
}

SystemError SystemSetAttributes(const wchar_t* path, std::uint32_t attributes) {
    // None set is FILE_ATTRIBUTE_NORMAL's 0x80 to the call.
    const DWORD given = attributes != 0 ? attributes : DWORD{FILE_ATTRIBUTE_NORMAL};
    return ::SetFileAttributesW(FileCallName(path).c_str(), given) != FALSE ? kNoError
                                                                            : FailedCallError();
}

// The lock of the one settings file a game saves, made once and kept: each save then only
// waits for it and gives it back, two calls to the system instead of four.
class KeptMutex {
  public:
    KeptMutex() = default;
    ~KeptMutex() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    KeptMutex(const KeptMutex&) = delete;
    KeptMutex& operator=(const KeptMutex&) = delete;
    KeptMutex(KeptMutex&&) = delete;
    KeptMutex& operator=(KeptMutex&&) = delete;

    // The mutex of that name, made now unless it is the one kept; null when none could be made.
    HANDLE For(const wchar_t* name) {
        if (handle_ != nullptr && name_ == name) return handle_;
        HANDLE made = ::CreateMutexW(nullptr, FALSE, name);
        if (made == nullptr) return nullptr;
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = made;
        name_ = name;
        return handle_;
    }

  private:
    std::wstring name_;
    HANDLE handle_ = nullptr;
};

SystemError SystemTakeLock(const wchar_t* name, std::uint32_t waitMs, LockHandle& lock) {
    static KeptMutex kept;
    lock = nullptr;
    HANDLE mutex = kept.For(name);
    if (mutex == nullptr) return FailedCallError();
    const DWORD waited = ::WaitForSingleObject(mutex, waitMs);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        lock = static_cast<LockHandle>(mutex);
        return kNoError;
    }
    return waited == WAIT_TIMEOUT ? kLockTimedOut : FailedCallError();
}

void SystemReleaseLock(LockHandle lock) {
    ::ReleaseMutex(lock);
}

std::vector<std::wstring> SystemFilesStartingWith(const wchar_t* folder, const wchar_t* prefix) {
    std::vector<std::wstring> names;
    const std::wstring pattern = FileCallName(std::wstring(folder) + L"\\" + prefix + L"*");
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    const std::wstring_view wanted(prefix);
    do {
        // The pattern may also match a short name: only the full name counts.
        const std::wstring_view name(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            name.substr(0, wanted.size()) == wanted) {
            names.emplace_back(name);
        }
    } while (::FindNextFileW(search, &found) != FALSE);
    ::FindClose(search);
    return names;
}

std::uint32_t SystemProcessId() {
    return ::GetCurrentProcessId();
}

bool SystemProcessRunning(std::uint32_t id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

}  // namespace

const SystemError kNotWrittenWhole = ERROR_WRITE_FAULT;
const SystemError kIsAFolder = ERROR_DIRECTORY;
const SystemError kFileExists = ERROR_FILE_EXISTS;
const SystemError kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
const SystemError kReadOnly = ERROR_FILE_READ_ONLY;
const SystemError kLockTimedOut = ERROR_TIMEOUT;
const SystemError kUnreadableText = ERROR_INVALID_DATA;
static_assert(kReadOnlyAttribute == FILE_ATTRIBUTE_READONLY);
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
            return ErrorCause::kDenied;
        case ERROR_FILE_READ_ONLY:
            return ErrorCause::kReadOnly;
        case ERROR_TIMEOUT:
            return ErrorCause::kBusy;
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

namespace {

// Only functions of this file: constant, so the table is there before any static initialiser
// of another file can use it.
constexpr Api kSystemApi{SystemGetKeyState,       SystemMessageBox,         SystemGetProfileString,
                         SystemPathKind,          SystemFullPath,           SystemSleep,
                         SystemPinOwnModule,      SystemFirstCopyInProcess, SystemOwnModulePath,
                         SystemOpenFile,          SystemWriteFile,          SystemReadFile,
                         SystemSeekFile,          SystemEndFileHere,        SystemFileFacts,
                         SystemCloseFile,         SystemRemoveFile,         SystemMoveFile,
                         SystemSetAttributes,     SystemTakeLock,           SystemReleaseLock,
                         SystemFilesStartingWith, SystemProcessId,          SystemProcessRunning};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an ApiOverride replaces it
Api currentApi = kSystemApi;

}  // namespace

const Api& SystemApi() {
    return kSystemApi;
}

const Api& Platform() {
    return currentApi;
}

Api& ApiSlot() {
    return currentApi;
}

SystemError File::Open(const std::wstring& path, FileOpen how) {
    static_cast<void>(Close());
    return Platform().openFile(path.c_str(), how, handle_);
}

SystemError File::Write(std::string_view bytes) const {
    if (handle_ == nullptr) return ERROR_INVALID_HANDLE;
    return Platform().writeFile(handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

SystemError File::Read(std::string& bytes) const {
    if (handle_ == nullptr) return ERROR_INVALID_HANDLE;
    return Platform().readFile(handle_, bytes);
}

bool File::Close() {
    if (handle_ == nullptr) return false;
    const FileHandle handle = handle_;
    handle_ = nullptr;
    return Platform().closeFile(handle);
}

}  // namespace platform
