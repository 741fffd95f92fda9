#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seam/scoped_override.hpp"

// The few system calls the plugin makes, behind one table so that tests can replace any of
// them (and so make every failure happen on purpose).
namespace platform {

// The system's error code of a failed call (GetLastError); 0 for success.
using SystemError = std::uint32_t;
constexpr SystemError kNoError = 0;

// Why a file call failed, as far as a player can act on it.
enum class ErrorCause {
    kMissing,
    kInUse,
    kDenied,
    kReadOnly,
    kBusy,
    kDiskFull,
    kFolder,
    kNameTooLong,
    kOther
};
[[nodiscard]] ErrorCause CauseOf(SystemError error);
// A file call that met a folder of that name.
extern const SystemError kIsAFolder;
// A file of that name exists already.
extern const SystemError kFileExists;
// A file that the system's writer reported as written but that does not hold what it should.
extern const SystemError kNotWrittenWhole;
// A file whose full name is longer than the call takes.
extern const SystemError kNameTooLong;
// A file with the read-only attribute: the player's choice, never written.
extern const SystemError kReadOnly;
// Another process kept the lock on the file longer than a save waits.
extern const SystemError kLockTimedOut;
// A file's text the one-key edit cannot read (UTF-16 of an odd number of bytes).
extern const SystemError kUnreadableText;
// The read-only attribute (FILE_ATTRIBUTE_READONLY).
constexpr std::uint32_t kReadOnlyAttribute = 0x1;
// The archive mark: every file the system writes has it.
constexpr std::uint32_t kArchiveAttribute = 0x20;

// The longest full file name, in characters, that the profile calls take: what fits the
// system's MAX_PATH with its terminator. A longer one they refuse, or take for another file.
constexpr std::size_t kLongestProfileName = 259;

// A file the system opened, as the table's file calls take it; owned by a File.
struct OpenFile;
using FileHandle = OpenFile*;

// How a file is opened. kCreateNew: a new file, an error when one of the name exists; read
// and write, shared for reading only. kUpdate: an existing file, read and write, shared for
// reading and writing. kRead: an existing file, read only, shared for everything. kCreate:
// created or emptied, write only, shared for reading; kAppend: the same, at its end, never
// emptied.
enum class FileOpen { kCreate, kAppend, kCreateNew, kUpdate, kRead };

struct FileFacts {
    std::uint32_t links = 1;       // hard links: names in folders that lead to the same file
    std::wstring finalPath;        // empty when the system could not say
    std::uint32_t attributes = 0;  // as GetFileAttributes gives them (hidden 0x2, system 0x4)
};

// A lock named across processes; owned by a NamedLock.
struct HeldLock;
using LockHandle = HeldLock*;

// What a path names.
enum class PathKind { kMissing, kFile, kFolder, kUnknown };

struct Api {
    // The key's state as GetKeyState gives it: held down when negative.
    std::int16_t (*getKeyState)(int virtualKey);
    // The text in UTF-8: it may hold a path's name.
    void (*messageBox)(const char* text, const char* caption, std::uint32_t flags);
    // The value as the system's profile reader finds it, its first `longest` bytes. Files are
    // named by their UTF-16 paths as the system gives them; sections, keys and the values
    // written are ASCII, and values read come back in the ANSI code page.
    std::string (*getProfileString)(const char* section, const char* key, const char* defaultText,
                                    std::uint32_t longest, const wchar_t* file);
    // Missing: no such file or no such directory; unknown: it may be there (no right to look).
    PathKind (*pathKind)(const wchar_t* path);
    // The full path of `path` from the current directory now; empty when it has none.
    std::wstring (*fullPath)(const wchar_t* path);
    void (*sleepMs)(std::uint32_t milliseconds);
    // Keeps the module holding this code loaded until the process ends.
    void (*pinOwnModule)();
    // True for the first copy of the plugin in this process to ask, and for it alone until the
    // process ends; false for any other DLL of the plugin loaded in the same process. True also
    // when the system cannot tell: a copy then acts as it would alone.
    bool (*firstCopyInProcess)();
    // The full path of the DLL holding this code; empty when the system does not give it.
    std::wstring (*ownModulePath)();
    // Opens or makes a file as `how` says; `file` is null when it failed.
    SystemError (*openFile)(const wchar_t* path, FileOpen how, FileHandle& file);
    // The bytes as given, at the file's position. All of them reach the file, or none: a
    // failed write is cut back to where it began.
    SystemError (*writeFile)(FileHandle file, const char* bytes, std::uint32_t size);
    // The whole file, from its start; the position is then at its end.
    SystemError (*readFile)(FileHandle file, std::string& bytes);
    // The position moves to `offset` from the file's start.
    SystemError (*seekFile)(FileHandle file, std::uint32_t offset);
    // The file ends at its position.
    SystemError (*endFileHere)(FileHandle file);
    // How many names the file has, and its full name once links are followed.
    SystemError (*fileFacts)(FileHandle file, FileFacts& facts);
    // Always releases the file; false when what was written may not all have reached it.
    bool (*closeFile)(FileHandle file);
    // Also a read-only file.
    bool (*removeFile)(const wchar_t* path);
    // `from` takes the place of `to` in one step, replacing it.
    SystemError (*moveFile)(const wchar_t* from, const wchar_t* to);
    // The file's attributes become these (those of the file a copy replaces).
    SystemError (*setAttributes)(const wchar_t* path, std::uint32_t attributes);
    // The lock of this name, shared by every process of the session, taken within `waitMs`
    // (kLockTimedOut when not); also one that a process ended without letting go.
    SystemError (*takeLock)(const wchar_t* name, std::uint32_t waitMs, LockHandle& lock);
    void (*releaseLock)(LockHandle lock);
    // The names (no folder) of the files in `folder` whose names begin with `prefix`.
    std::vector<std::wstring> (*filesStartingWith)(const wchar_t* folder, const wchar_t* prefix);
    std::uint32_t (*processId)();
    // False when no process has this id any more; true also when one may (no right to look).
    bool (*processRunning)(std::uint32_t id);
};

// The name the system's file calls are given for a full path: one longer than MAX_PATH takes
// the prefix that lifts that limit ("\\?\"), which the profile calls do not know; any other
// as it is. The table's file calls apply it themselves and give full paths back without it:
// everything above them names files in the ordinary form only.
std::wstring FileCallName(const std::wstring& path);

// The name in the system's upper case, as file names compare without regard to case.
std::wstring UpperCase(std::wstring name);

// The system's functions.
const Api& SystemApi();
// The table the plugin calls: the system's functions unless an ApiOverride is alive.
const Api& Platform();
Api& ApiSlot();  // written by ApiOverride only
using ApiOverride = seam::ScopedOverride<Api, ApiSlot>;

// A file the system opened, owned: closed once, by Close or else when it goes.
class File {
  public:
    File() = default;
    ~File() { static_cast<void>(Close()); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&&) = delete;
    File& operator=(File&&) = delete;

    // Opens or makes the file as `how` says (one open before is closed first).
    [[nodiscard]] SystemError Open(const std::wstring& path, FileOpen how);
    [[nodiscard]] bool isOpen() const { return handle_ != nullptr; }
    [[nodiscard]] FileHandle get() const { return handle_; }
    // See Api::writeFile and Api::readFile; an error when none is open.
    [[nodiscard]] SystemError Write(std::string_view bytes) const;
    [[nodiscard]] SystemError Read(std::string& bytes) const;
    // False when what was written may not all have reached the file, or none was open.
    bool Close();

  private:
    FileHandle handle_ = nullptr;
};

// A lock named across processes, held from Take until it goes.
class NamedLock {
  public:
    NamedLock() = default;
    ~NamedLock() {
        if (handle_ != nullptr) Platform().releaseLock(handle_);
    }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    NamedLock(NamedLock&&) = delete;
    NamedLock& operator=(NamedLock&&) = delete;

    [[nodiscard]] SystemError Take(const std::wstring& name, std::uint32_t waitMs) {
        return Platform().takeLock(name.c_str(), waitMs, handle_);
    }

  private:
    LockHandle handle_ = nullptr;
};

}  // namespace platform
