// The settings file read at start, and written with the defaults when there is none.
#include "src/settings/settings.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "src/platform/decimal_text.hpp"
#include "src/platform/platform.hpp"
#include "src/platform/wide_text.hpp"
#include "src/settings/text_file.hpp"

namespace {

constexpr std::uint32_t kErrorBoxFlags = 0x10;  // OK button, error icon

const char* const kHeaderLines[] = {
    "; Chromyx Cars plugin",
    "; Created by Vantorel",
    "; Explanation:",
    "; The values enable and delay can be set from in game, the values inside index 'keycodes'",
    "; have to be set when the game isnt running.",
};
constexpr char kStockKeysLineStart[] =
    "; The Numbers represent the keycode of the key that neds to get pressed. (Stock: ";
constexpr char kChordLine[] =
    "; The Index key needs to get pressed with a second function key which is add, sub or "
    "toggle.";

// What the log shows of a value is at most this long.
constexpr std::uint32_t kLongestValue = 31;

void ShowCreateFailedBox(const std::wstring& path) {
    const std::string message = "Failed to create INI file: " + NarrowText(path);
    platform::Platform().messageBox(message.c_str(), "Error", kErrorBoxFlags);
}

std::string ReadValue(const std::wstring& path, const char* section, const char* key,
                      const char* defaultText) {
    return platform::Platform().getProfileString(section, key, defaultText, kLongestValue,
                                                 path.c_str());
}

std::int32_t DefaultOf(const IntSetting& setting) {
    return kDefaultSettings.*setting.field;
}

bool ReadEnabled(const std::wstring& path, std::vector<ReplacedValue>& replaced) {
    const std::string value =
        ReadValue(path, kEnableKey.section, kEnableKey.name, EnabledText(kDefaultSettings.enabled));
    if (value == kEnabledText) return true;
    // Any other text leaves cycling off; only "false" says so on purpose.
    if (value != kDisabledText) replaced.push_back({kEnableKey.name, value});
    return false;
}

ReplacedValue::Why WhyReplaced(DecimalPrefix::Kind kind) {
    if (kind == DecimalPrefix::Kind::kTooLarge) return ReplacedValue::Why::kTooLarge;
    if (kind == DecimalPrefix::Kind::kTooSmall) return ReplacedValue::Why::kTooSmall;
    return ReplacedValue::Why::kUnusable;
}

std::int32_t ReadIntSetting(const std::wstring& path, const IntSetting& setting,
                            SettingsLoad& load) {
    const std::int32_t defaultValue = DefaultOf(setting);
    const std::string defaultText = ToDecimalText(defaultValue);
    const std::string value =
        ReadValue(path, setting.key.section, setting.key.name, defaultText.c_str());
    // An empty, non-numeric or out-of-range value leaves the key at its default.
    const DecimalPrefix number = ReadDecimalPrefix(value.c_str());
    if (number.kind != DecimalPrefix::Kind::kNumber) {
        load.replaced.push_back({setting.key.name, value, WhyReplaced(number.kind)});
        return defaultValue;
    }
    // Kept as read; the log names what was left over.
    if (value.find_first_not_of(" \t", number.length) != std::string::npos) {
        load.partlyRead.push_back({setting.key.name, value, number.value, number.length});
    }
    return number.value;
}

}  // namespace

SettingsLoad LoadSettingsFile(const std::wstring& path) {
    SettingsLoad load;
    // The profile calls would refuse it, or take it for a file of another name.
    if (path.size() > platform::kLongestProfileName) {
        load.file = SettingsFileState::kNameTooLong;
        // No file can be made under it: the player sees the box that any such failure shows.
        if (platform::Platform().pathKind(path.c_str()) == platform::PathKind::kMissing) {
            ShowCreateFailedBox(path);
        }
        return load;
    }
    const platform::PathKind kind = platform::Platform().pathKind(path.c_str());
    if (kind == platform::PathKind::kFolder) {
        // Never replaced; the reads below find no file and give every default.
        load.file = SettingsFileState::kFolder;
    } else if (kind == platform::PathKind::kMissing) {
        load.file = WriteDefaultSettingsFile(path) ? SettingsFileState::kWrittenFresh
                                                   : SettingsFileState::kNotWritten;
    }
    load.values.enabled = ReadEnabled(path, load.replaced);
    for (const IntSetting& setting : kIntSettings) {
        load.values.*setting.field = ReadIntSetting(path, setting, load);
    }
    return load;
}

std::string DefaultSettingsText() {
    std::string text;
    for (const char* line : kHeaderLines) text.append(line).append("\n");

    text += kStockKeysLineStart;
    const char* separator = "";
    for (const IntSetting& setting : kIntSettings) {
        if (std::strcmp(setting.key.section, kSectionKeycodes) != 0) continue;
        text.append(separator).append(setting.key.name).append("=");
        text += ToDecimalText(DefaultOf(setting));
        separator = ", ";
    }
    text.append(")\n").append(kChordLine).append("\n");

    const char* section = "";
    const auto keyLine = [&](const SettingKey& key, std::string_view value) {
        if (std::strcmp(key.section, section) != 0) {
            section = key.section;
            text.append("[").append(section).append("]\n");
        }
        text.append(key.name).append("=").append(value).append("\n");
    };
    keyLine(kEnableKey, EnabledText(kDefaultSettings.enabled));
    for (const IntSetting& setting : kIntSettings) {
        keyLine(setting.key, ToDecimalText(DefaultOf(setting)));
    }
    return text;
}

bool WriteDefaultSettingsFile(const std::wstring& path) {
    const TextFileWrite result = WriteTextFile(path, DefaultSettingsText());
    if (result == TextFileWrite::kWritten) return true;
    // A partial file would be read as the player's own and never be completed: remove it,
    // so that the next start tries again.
    if (result == TextFileWrite::kFailed) {
        platform::Platform().removeFile(path.c_str());
    }
    ShowCreateFailedBox(path);
    return false;
}
