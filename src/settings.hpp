#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/platform.hpp"
#include "src/settings_values.hpp"

// The settings file: created with defaults when missing, read once at start, and the two
// keys the player can change in game written back. The load turns this name into a full path
// from the current directory of that moment; every later read and write uses that path.
constexpr char kSettingsPath[] = ".\\ChromyxCars.ini";

// What the start found of the settings file.
enum class SettingsFileState {
    kFound,
    kWrittenFresh,
    kNotWritten,
    kFolder,  // a folder has the file's name: nothing can be read or saved
};

// A value the file held that could not be used, so its key's default is in force.
struct ReplacedValue {
    const char* key;
    std::string found;  // as read, at most 31 characters
};

struct SettingsLoad {
    SettingsFileState file = SettingsFileState::kFound;
    SettingsValues values;
    std::vector<ReplacedValue> replaced;  // in the file's order of keys
};

// Writes the default file when none exists, then reads the six keys.
SettingsLoad LoadSettingsFile(const std::string& path);

// Where a write-back prepares the new file before it takes the settings file's place. Never
// read as the settings; a copy left behind is overwritten by the next write-back.
std::string SaveCopyPath(const std::string& path);

bool SettingsFileExists(const std::string& path);
// The default file's bytes as the writer hands them to a text-mode stream (LF line ends).
std::string DefaultSettingsText();
// True when the whole default file was written; otherwise the player saw an error box and no
// partial file is left.
[[nodiscard]] bool WriteDefaultSettingsFile(const std::string& path);
// All or nothing: afterwards the file at `path` holds the new value and all it held before,
// or it is as it was and the error of the step that failed is returned.
[[nodiscard]] platform::SystemError SaveEnabled(const std::string& path, bool enabled);
[[nodiscard]] platform::SystemError SaveDelay(const std::string& path, std::int32_t delayMs);
