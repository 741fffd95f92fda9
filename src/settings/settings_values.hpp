#pragma once

#include <cstdint>

// The six values the settings file holds, with their defaults, and where each lives in the
// file. Everything that reads, writes or starts from a setting takes it from here.

constexpr char kSectionChromyx[] = "CHROMYX";
constexpr char kSectionKeycodes[] = "KEYCODES";

struct SettingKey {
    const char* section;
    const char* name;
};

inline constexpr SettingKey kEnableKey{kSectionChromyx, "ENABLE"};
inline constexpr SettingKey kDelayKey{kSectionChromyx, "DELAY"};
inline constexpr SettingKey kIndexKey{kSectionKeycodes, "INDEX"};
inline constexpr SettingKey kAddKey{kSectionKeycodes, "ADD"};
inline constexpr SettingKey kSubKey{kSectionKeycodes, "SUB"};
inline constexpr SettingKey kToggleKey{kSectionKeycodes, "TOGGLE"};

// The member initialisers are the defaults: a missing file, section or key gives them.
// NOLINTBEGIN(cppcoreguidelines-avoid-magic-numbers): these initialisers are the defaults' home
struct SettingsValues {
    bool enabled = false;
    std::int32_t delayMs = 250;
    std::int32_t keyIndex = 9;
    std::int32_t keyAdd = 69;
    std::int32_t keySub = 81;
    std::int32_t keyToggle = 82;

    // NOLINTEND(cppcoreguidelines-avoid-magic-numbers)

    bool operator==(const SettingsValues& o) const {
        return enabled == o.enabled && delayMs == o.delayMs && keyIndex == o.keyIndex &&
               keyAdd == o.keyAdd && keySub == o.keySub && keyToggle == o.keyToggle;
    }
    bool operator!=(const SettingsValues& o) const { return !(*this == o); }
};

inline constexpr SettingsValues kDefaultSettings{};

// ENABLE is on only for exactly this text; the writers use the pair.
constexpr char kEnabledText[] = "true";
constexpr char kDisabledText[] = "false";
constexpr const char* EnabledText(bool enabled) {
    return enabled ? kEnabledText : kDisabledText;
}

// The integer keys in the order the file lists them, each with the field it fills.
struct IntSetting {
    SettingKey key;
    std::int32_t SettingsValues::*field;
};

inline constexpr IntSetting kIntSettings[] = {
    {kDelayKey, &SettingsValues::delayMs},    {kIndexKey, &SettingsValues::keyIndex},
    {kAddKey, &SettingsValues::keyAdd},       {kSubKey, &SettingsValues::keySub},
    {kToggleKey, &SettingsValues::keyToggle},
};
