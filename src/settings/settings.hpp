#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/platform/platform.hpp"
#include "src/settings/settings_values.hpp"

// The settings file: created with defaults when missing, read once at start (settings.cpp),
// and the two keys the player can change in game written back (settings_save.cpp). The load
// turns this name into a full path from the current directory of that moment; every later
// read and write uses that path.
constexpr wchar_t kSettingsPath[] = L".\\ChromyxCars.ini";

// What the start found of the settings file.
enum class SettingsFileState {
    kFound,
    kWrittenFresh,
    kNotWritten,
    kFolder,  // a folder has the file's name: nothing can be read or saved
    // Its full name is longer than the profile calls take: nothing is read, written or saved.
    kNameTooLong,
};

// A value the file held that could not be used, so its key's default is in force.
struct ReplacedValue {
    enum class Why {
        kUnusable,  // not a number, or for ENABLE neither true nor false
        kTooLarge,  // digits of a number above the largest 32-bit value
        kTooSmall,  // a minus sign and digits below the smallest
    };
    const char* key;
    std::string found;  // as read, at most 31 characters
    Why why = Why::kUnusable;
};

// A number read from the start of a value whose rest was ignored ("1e3" is read as 1).
struct PartlyReadValue {
    const char* key;
    std::string found;       // as read, at most 31 characters
    std::int32_t value;      // in force
    std::size_t readLength;  // characters of found that made the number
};

struct SettingsLoad {
    SettingsFileState file = SettingsFileState::kFound;
    SettingsValues values;
    std::vector<ReplacedValue> replaced;      // in the file's order of keys
    std::vector<PartlyReadValue> partlyRead;  // likewise
};

// Writes the default file when none exists, then reads the six keys; a name the profile calls
// cannot take is left alone, with the defaults in force.
[[nodiscard]] SettingsLoad LoadSettingsFile(const std::wstring& path);

// The default file's bytes as the writer hands them to a text-mode stream (LF line ends).
std::string DefaultSettingsText();
// True when the whole default file was written; otherwise the player saw an error box and no
// partial file is left.
[[nodiscard]] bool WriteDefaultSettingsFile(const std::wstring& path);

// All or nothing: afterwards the file at `path` holds the new value and all it held before,
// or it is as it was and the error of the step that failed is returned. Through a copy that
// takes the file's place; in place where no copy can: a file with other names (hard links), a
// folder closed to new files, another program holding the file open while it shares writing.
// A name the profile calls cannot take is never written (platform::kNameTooLong), nor a
// read-only file (platform::kReadOnly). One save of a file at a time across processes: one
// that waited a second for another's gives platform::kLockTimedOut.
[[nodiscard]] platform::SystemError SaveEnabled(const std::wstring& path, bool enabled);
[[nodiscard]] platform::SystemError SaveDelay(const std::wstring& path, std::int32_t delayMs);

// Removes the copies that saves of processes no longer running left behind (the game ended
// between a save's write and its move), beside the file and beside the file it links to.
// Never on the loader's thread: it looks through the folder.
void RemoveSaveLeftovers(const std::wstring& path);

// One key of a settings file set in the file's own bytes, found as the system's profile
// reader finds it: section and key names compared without regard to the case of ASCII
// letters, blanks around a key's name and value ignored, the first section of the name and
// its first key of the name taken. A missing key is added after the section's last line, a
// missing section at the end of the file, in the file's own line ends (CR LF when it has
// none). Every other byte stays as it was. A UTF-16 text (little or big endian, after its byte
// order mark) is edited in its own code units; nothing when it has an odd number of bytes.
[[nodiscard]] std::optional<std::string> WithProfileValue(std::string_view file,
                                                          std::string_view section,
                                                          std::string_view key,
                                                          std::string_view value);

// A file's new bytes put in its place in one step (the save's and the log's): written into a
// copy beside it under a name of this write's own, read back, given `attributes` (the file's
// own; 0 leaves the copy's), and only then moved over the file. Whatever fails on the way,
// the file is as it was and the copy is gone.
enum class ReplaceStep {
    kNone,
    kMakeCopy,   // the copy could not be created (a folder closed to new files, a long name)
    kWriteCopy,  // the copy could not be written whole (a full disk)
    kPlaceCopy,  // the copy could not take the file's place (another program holds the file)
};
struct Replacement {
    platform::SystemError error = platform::kNoError;
    ReplaceStep failedAt = ReplaceStep::kNone;
};
[[nodiscard]] Replacement ReplaceFileBytes(const std::wstring& path, std::string_view bytes,
                                           std::uint32_t attributes = 0);

// Removes the copies beside `path` that writes of processes no longer running left behind (the
// process ended between the write and the move), and the copy "<name>.tmp" of earlier
// versions. Nothing else in the folder is touched.
void RemoveLeftoverCopies(const std::wstring& path);
