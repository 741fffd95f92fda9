#include "src/settings.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

#include "src/decimal_text.hpp"
#include "src/platform.hpp"

namespace {

constexpr std::uint32_t kValueBufferSize = 32;
constexpr std::uint32_t kErrorBoxFlags = 0x10;  // OK button, error icon

const char* const kDefaultFileLines[] = {
    "; Chromyx Cars plugin",
    "; Created by Vantorel",
    "; Explanation:",
    "; The values enable and delay can be set from in game, the values inside index 'keycodes'",
    "; have to be set when the game isnt running.",
    "; The Numbers represent the keycode of the key that neds to get pressed. (Stock: INDEX=9, "
    "ADD=69, SUB=81, TOGGLE=82)",
    "; The Index key needs to get pressed with a second function key which is add, sub or "
    "toggle.",
    "[CHROMYX]",
    "ENABLE=false",
    "DELAY=250",
    "[KEYCODES]",
    "INDEX=9",
    "ADD=69",
    "SUB=81",
    "TOGGLE=82",
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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

}  // namespace

bool SettingsFileExists(const std::string& path) {
    return platform::Platform().pathExists(path.c_str());
}

void WriteDefaultSettingsFile(const std::string& path) {
    // A C stream in text mode ("w"): each newline reaches the file as CR LF. It costs the
    // plugin a fraction of what the iostream machinery would.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
    if (!file) {
        const std::string message = "Failed to create INI file: " + path;
        platform::Platform().messageBox(message.c_str(), "Error", kErrorBoxFlags);
        return;
    }
    for (const char* line : kDefaultFileLines) {
        std::fputs(line, file.get());
        std::fputc('\n', file.get());
    }
}

std::int32_t ReadIntSetting(const std::string& path, const std::string& section,
                            const std::string& key, std::int32_t defaultValue) {
    const std::string defaultText = ToDecimalText(defaultValue);
    const ValueBuffer value = ReadValue(path, section.c_str(), key.c_str(), defaultText.c_str());
    // An empty, non-numeric or out-of-range value leaves the key at its default.
    return ParseDecimalPrefix(value.text).value_or(defaultValue);
}

bool ReadEnabledSetting(const std::string& path) {
    const ValueBuffer value = ReadValue(path, kSectionChromyx, "ENABLE", "false");
    return std::strcmp(value.text, "true") == 0;
}

void SaveEnabled(bool enabled) {
    platform::Platform().writeProfileString(kSectionChromyx, "ENABLE", enabled ? "true" : "false",
                                            kSettingsPath);
}

void SaveDelay(std::int32_t delayMs) {
    const std::string text = ToDecimalText(delayMs);
    platform::Platform().writeProfileString(kSectionChromyx, "DELAY", text.c_str(), kSettingsPath);
}
