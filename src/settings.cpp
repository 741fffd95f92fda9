#include "src/settings.hpp"

#include <cstring>

#include "src/decimal_text.hpp"
#include "src/platform.hpp"
#include "src/text_file.hpp"

namespace {

constexpr std::uint32_t kValueBufferSize = 32;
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

struct ValueBuffer {
    char text[kValueBufferSize];
};

ValueBuffer ReadValue(const std::string& path, const char* section, const char* key,
                      const char* defaultText) {
    ValueBuffer value{};
    platform::Platform().getProfileString(section, key, defaultText, value.text, kValueBufferSize,
                                          path.c_str());
    value.text[kValueBufferSize - 1] = '\0';
    return value;
}

std::int32_t DefaultOf(const IntSetting& setting) {
    return kDefaultSettings.*setting.field;
}

bool ReadEnabled(const std::string& path, std::vector<ReplacedValue>& replaced) {
    const ValueBuffer value =
        ReadValue(path, kEnableKey.section, kEnableKey.name, EnabledText(kDefaultSettings.enabled));
    if (std::strcmp(value.text, kEnabledText) == 0) return true;
    // Any other text leaves cycling off; only "false" says so on purpose.
    if (std::strcmp(value.text, kDisabledText) != 0)
        replaced.push_back({kEnableKey.name, value.text});
    return false;
}

ReplacedValue::Why WhyReplaced(DecimalPrefix::Kind kind) {
    if (kind == DecimalPrefix::Kind::kTooLarge) return ReplacedValue::Why::kTooLarge;
    if (kind == DecimalPrefix::Kind::kTooSmall) return ReplacedValue::Why::kTooSmall;
    return ReplacedValue::Why::kUnusable;
}

std::int32_t ReadIntSetting(const std::string& path, const IntSetting& setting,
                            SettingsLoad& load) {
    const std::int32_t defaultValue = DefaultOf(setting);
    const std::string defaultText = ToDecimalText(defaultValue);
    const ValueBuffer value =
        ReadValue(path, setting.key.section, setting.key.name, defaultText.c_str());
    // An empty, non-numeric or out-of-range value leaves the key at its default.
    const DecimalPrefix number = ReadDecimalPrefix(value.text);
    if (number.kind != DecimalPrefix::Kind::kNumber) {
        load.replaced.push_back({setting.key.name, value.text, WhyReplaced(number.kind)});
        return defaultValue;
    }
    // Kept as read; the log names what was left over.
    const std::string found = value.text;
    if (found.find_first_not_of(" \t", number.length) != std::string::npos) {
        load.partlyRead.push_back({setting.key.name, found, number.value, number.length});
    }
    return number.value;
}

}  // namespace

SettingsLoad LoadSettingsFile(const std::string& path) {
    SettingsLoad load;
    if (!SettingsFileExists(path)) {
        load.file = WriteDefaultSettingsFile(path) ? SettingsFileState::kWrittenFresh
                                                   : SettingsFileState::kNotWritten;
    }
    load.values.enabled = ReadEnabled(path, load.replaced);
    for (const IntSetting& setting : kIntSettings) {
        load.values.*setting.field = ReadIntSetting(path, setting, load);
    }
    return load;
}

bool SettingsFileExists(const std::string& path) {
    return platform::Platform().pathExists(path.c_str());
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
    const auto keyLine = [&](const SettingKey& key, const std::string& value) {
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

bool WriteDefaultSettingsFile(const std::string& path) {
    const TextFileWrite result = WriteTextFile(path.c_str(), DefaultSettingsText());
    if (result == TextFileWrite::kWritten) return true;
    // A partial file would be read as the player's own and never be completed: remove it,
    // so that the next start tries again.
    if (result == TextFileWrite::kFailed) platform::Platform().removeFile(path.c_str());
    const std::string message = "Failed to create INI file: " + path;
    platform::Platform().messageBox(message.c_str(), "Error", kErrorBoxFlags);
    return false;
}

bool SaveEnabled(bool enabled) {
    return platform::Platform().writeProfileString(kEnableKey.section, kEnableKey.name,
                                                   EnabledText(enabled), kSettingsPath);
}

bool SaveDelay(std::int32_t delayMs) {
    const std::string text = ToDecimalText(delayMs);
    return platform::Platform().writeProfileString(kDelayKey.section, kDelayKey.name, text.c_str(),
                                                   kSettingsPath);
}
