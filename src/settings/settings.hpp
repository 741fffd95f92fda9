#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "src/platform/platform.hpp"
#include "src/settings/settings_values.hpp"

// The settings file: created with defaults when missing, read once at start, and the two
// keys the player can change in game written back. The load turns this name into a full path
// from the current directory of that moment; every later read and write uses that path.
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

// Removes the copies that saves of processes no longer running left behind (the game ended
// between a save's write and its move), beside the file and beside the file it links to.
// Never on the loader's thread: it looks through the folder.
void RemoveSaveLeftovers(const std::wstring& path);

[[nodiscard]] bool SettingsFileExists(const std::wstring& path);
// The default file's bytes as the writer hands them to a text-mode stream (LF line ends).
std::string DefaultSettingsText();
// True when the whole default file was written; otherwise the player saw an error box and no
// partial file is left.
[[nodiscard]] bool WriteDefaultSettingsFile(const std::wstring& path);
// All or nothing: afterwards the file at `path` holds the new value and all it held before,
// or it is as it was and the error of the step that failed is returned. Through a copy that
// takes the file's place; in place where no copy can (see SaveValue). A name the profile
// calls cannot take is never written (platform::kNameTooLong).
[[nodiscard]] platform::SystemError SaveEnabled(const std::wstring& path, bool enabled);
[[nodiscard]] platform::SystemError SaveDelay(const std::wstring& path, std::int32_t delayMs);
