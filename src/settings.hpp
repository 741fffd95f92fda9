#pragma once

#include <cstdint>
#include <string>

// The settings file: created with defaults when missing, read once at start, and the two
// keys the player can change in game written back.
constexpr char kSettingsPath[] = ".\\ChromyxCars.ini";

constexpr char kSectionChromyx[] = "CHROMYX";
constexpr char kSectionKeycodes[] = "KEYCODES";

bool SettingsFileExists(const std::string& path);
void WriteDefaultSettingsFile(const std::string& path);
std::int32_t ReadIntSetting(const std::string& path, const std::string& section,
                            const std::string& key, std::int32_t defaultValue);
// True only for the exact text "true".
bool ReadEnabledSetting(const std::string& path);
void SaveEnabled(bool enabled);
void SaveDelay(std::int32_t delayMs);
