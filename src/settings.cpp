#include "src/settings.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "src/decimal_text.hpp"
#include "src/joined_text.hpp"
#include "src/platform.hpp"
#include "src/text_file.hpp"
#include "src/wide_text.hpp"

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

ValueBuffer ReadValue(const std::wstring& path, const char* section, const char* key,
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

bool ReadEnabled(const std::wstring& path, std::vector<ReplacedValue>& replaced) {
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

std::int32_t ReadIntSetting(const std::wstring& path, const IntSetting& setting,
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

// A list as the profile functions return it: its entries (section names, or one section's
// "key=value" entries) each ended by a NUL. Lists compare as these strings: two are equal
// exactly when they hold the same entries in the same order.
std::string ReadList(const char* section, const std::wstring& file) {
    constexpr std::uint32_t kFirstSize = 4096;
    constexpr std::uint32_t kLargestSize = 1U << 20U;
    std::string buffer(kFirstSize, '\0');
    for (;;) {
        const auto size = static_cast<std::uint32_t>(buffer.size());
        const std::uint32_t length =
            platform::Platform().readProfileList(section, buffer.data(), size, file.c_str());
        // A list that did not fit comes back cut, at two characters short of the buffer.
        if (length + 2 < size || size >= kLargestSize) break;
        buffer.assign(std::size_t{size} * 2, '\0');
    }
    buffer.back() = '\0';
    std::size_t end = 0;
    while (buffer[end] != '\0') end += std::strlen(buffer.data() + end) + 1;
    buffer.resize(end);
    return buffer;
}

bool SameName(std::string_view a, const char* b) {
    const std::size_t length = std::strlen(b);
    if (a.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A section's entries but those of `key` ("KEY=value" or a bare "KEY"), as a list.
std::string EntriesBut(const char* section, const SettingKey& key, const std::wstring& file) {
    const std::string entries = ReadList(section, file);
    std::string kept;
    for (const char* entry = entries.c_str(); *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string_view whole(entry);
        std::string_view name = whole.substr(0, whole.find('='));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (!SameName(name, key.name)) kept.append(whole).push_back('\0');
    }
    return kept;
}

// The copy holds every section and key of the file as before, and `key` with `value`. The
// system's writer can report success and yet leave the copy cut short, so this is read
// from the disk, not from what the writer remembers.
[[nodiscard]] bool CopyIsWhole(const std::wstring& file, const std::wstring& copy,
                               const SettingKey& key, const char* value) {
    platform::Platform().forgetProfile(copy.c_str());
    if (std::strcmp(ReadValue(copy, key.section, key.name, "").text, value) != 0) return false;
    std::string sections = ReadList(nullptr, file);
    bool known = false;
    for (const char* section = sections.c_str(); *section != '\0';
         section += std::strlen(section) + 1) {
        known = known || SameName(section, key.section);
    }
    if (!known) sections.append(key.section).push_back('\0');
    if (ReadList(nullptr, copy) != sections) return false;
    for (const char* section = sections.c_str(); *section != '\0';
         section += std::strlen(section) + 1) {
        if (EntriesBut(section, key, copy) != EntriesBut(section, key, file)) return false;
    }
    return true;
}

// The value goes into a copy of the file, which takes the file's place only once it is
// known to be whole: the file is never left cut or empty, whatever fails on the way.
[[nodiscard]] platform::SystemError SaveValue(const std::wstring& path, const SettingKey& key,
                                              const char* value) {
    const platform::Api& api = platform::Platform();
    const std::wstring copy = SaveCopyPath(path);
    platform::SystemError error = api.copyFile(path.c_str(), copy.c_str());
    if (error != platform::kNoError) {
        const platform::PathKind kind = api.pathKind(path.c_str());
        if (kind == platform::PathKind::kFolder) {
            error = platform::kIsAFolder;
        } else if (kind == platform::PathKind::kMissing) {
            // No file (any more): the writer makes one, as it would in place, from nothing.
            api.removeFile(copy.c_str());
            error = platform::kNoError;
        }
    }
    if (error == platform::kNoError) {
        api.forgetProfile(copy.c_str());  // the copy's bytes, not an earlier copy's, are edited
        error = api.writeProfileString(key.section, key.name, value, copy.c_str());
    }
    if (error == platform::kNoError && !CopyIsWhole(path, copy, key, value)) {
        error = platform::kNotWrittenWhole;
    }
    if (error == platform::kNoError) error = api.moveFile(copy.c_str(), path.c_str());
    if (error != platform::kNoError) api.removeFile(copy.c_str());
    return error;
}

}  // namespace

SettingsLoad LoadSettingsFile(const std::wstring& path) {
    SettingsLoad load;
    // The profile calls would refuse it, or take it for a file of another name.
    if (path.size() > platform::kLongestProfileName) {
        load.file = SettingsFileState::kNameTooLong;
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

bool SettingsFileExists(const std::wstring& path) {
    return platform::Platform().pathKind(path.c_str()) != platform::PathKind::kMissing;
}

std::wstring SaveCopyPath(const std::wstring& path) {
    return path + L".tmp";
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
    const TextFileWrite result = WriteTextFile(path.c_str(), DefaultSettingsText());
    if (result == TextFileWrite::kWritten) return true;
    // A partial file would be read as the player's own and never be completed: remove it,
    // so that the next start tries again.
    if (result == TextFileWrite::kFailed) platform::Platform().removeFile(path.c_str());
    const std::string message = JoinedText({"Failed to create INI file: ", Utf8Text(path)});
    platform::Platform().messageBox(message.c_str(), "Error", kErrorBoxFlags);
    return false;
}

platform::SystemError SaveEnabled(const std::wstring& path, bool enabled) {
    if (path.size() > platform::kLongestProfileName) return platform::kNameTooLong;
    return SaveValue(path, kEnableKey, EnabledText(enabled));
}

platform::SystemError SaveDelay(const std::wstring& path, std::int32_t delayMs) {
    if (path.size() > platform::kLongestProfileName) return platform::kNameTooLong;
    return SaveValue(path, kDelayKey, ToDecimalText(delayMs).c_str());
}
