#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/settings_values.hpp"

// The settings file: created with defaults when missing, read once at start, and the two
// keys the player can change in game written back.
constexpr char kSettingsPath[] = ".\\ChromyxCars.ini";

// What the start found of the settings file.
enum class SettingsFileState { kFound, kWrittenFresh, kNotWritten };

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

bool SettingsFileExists(const std::string& path);
// The default file's bytes as the writer hands them to a text-mode stream (LF line ends).
std::string DefaultSettingsText();
// True when the whole default file was written; otherwise the player saw an error box.
bool WriteDefaultSettingsFile(const std::string& path);
// True when the file now holds the value.
bool SaveEnabled(bool enabled);
bool SaveDelay(std::int32_t delayMs);
