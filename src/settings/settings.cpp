#include "src/settings/settings.hpp"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "src/platform/decimal_text.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/profile_edit.hpp"
#include "src/settings/replaced_file.hpp"
#include "src/settings/text_file.hpp"
#include "src/platform/wide_text.hpp"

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

// A file's bytes and what a save must know of it.
struct FileRead {
    platform::SystemError error = platform::kNoError;
    std::string bytes;
    platform::FileFacts facts;
};

// The system's full name of a file once links are followed, in the ordinary form when it
// fits in it.
std::wstring OrdinaryForm(const std::wstring& path) {
    constexpr std::size_t kOrdinaryPathLimit = 260;
    constexpr std::wstring_view kLong = L"\\\\?\\";
    constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\";
    const bool prefixed = path.rfind(kLong, 0) == 0;
    if (!prefixed || path.size() - kLong.size() >= kOrdinaryPathLimit) return path;
    if (path.rfind(kLongUnc, 0) == 0) return L"\\\\" + path.substr(kLongUnc.size());
    return path.substr(kLong.size());
}

FileRead ReadFileAndFacts(const std::wstring& path, bool bytesToo = true) {
    const platform::Api& api = platform::Platform();
    FileRead read;
    platform::FileHandle file = nullptr;
    read.error = api.openFile(path.c_str(), platform::FileOpen::kRead, file);
    if (file == nullptr) return read;
    if (bytesToo) read.error = api.readFile(file, read.bytes);
    if (read.error == platform::kNoError) read.error = api.fileFacts(file, read.facts);
    api.closeFile(file);
    read.facts.finalPath = OrdinaryForm(read.facts.finalPath);
    return read;
}

// The file's text is not one the plugin's own edit can read (UTF-16): the system's profile
// writer, in place, then the value read back.
[[nodiscard]] platform::SystemError WriteThroughProfile(const std::wstring& file,
                                                        const SettingKey& key, const char* value) {
    platform::SystemError error =
        platform::Platform().writeProfileString(key.section, key.name, value, file.c_str());
    if (error == platform::kNoError &&
        std::strcmp(ReadValue(file, key.section, key.name, "").text, value) != 0) {
        error = platform::kNotWrittenWhole;
    }
    return error;
}

// The value written into the file itself, where no copy can take the file's place: only the
// bytes from the first change on are written, read back, and put back as they were when the
// file does not hold what it should.
[[nodiscard]] platform::SystemError WriteInPlace(const std::wstring& file, const SettingKey& key,
                                                 const char* value) {
    const platform::Api& api = platform::Platform();
    platform::FileHandle handle = nullptr;
    platform::SystemError error = api.openFile(file.c_str(), platform::FileOpen::kUpdate, handle);
    if (handle == nullptr) return error;
    std::string before;
    error = api.readFile(handle, before);
    std::optional<std::string> after;
    if (error == platform::kNoError) {
        after = WithProfileValue(before, key.section, key.name, value);
        if (!after) {
            api.closeFile(handle);
            return WriteThroughProfile(file, key, value);
        }
    }
    if (error != platform::kNoError || *after == before) {
        api.closeFile(handle);
        return error;
    }
    std::size_t same = 0;
    while (same < before.size() && same < after->size() && before[same] == (*after)[same]) ++same;
    const auto put = [&](const std::string& bytes) {
        platform::SystemError putError = api.seekFile(handle, static_cast<std::uint32_t>(same));
        if (putError == platform::kNoError) {
            putError = api.writeFile(handle, bytes.data() + same,
                                     static_cast<std::uint32_t>(bytes.size() - same));
        }
        if (putError == platform::kNoError) putError = api.endFileHere(handle);
        return putError;
    };
    error = put(*after);
    if (error == platform::kNoError) {
        std::string written;
        error = api.readFile(handle, written);
        if (error == platform::kNoError && written != *after) error = platform::kNotWrittenWhole;
    }
    if (error != platform::kNoError) static_cast<void>(put(before));
    if (!api.closeFile(handle) && error == platform::kNoError) error = platform::kNotWrittenWhole;
    return error;
}

// Where a copy cannot be made or cannot take the file's place, writing in place still saves:
// a folder closed to new files, a name too long for the copy's, another program holding the
// file open while it shares writing. Not on a full disk, where only a copy keeps the file whole.
bool WritesInPlaceAfter(const Replacement& replacement) {
    const bool copyRefused = replacement.failedAt == ReplaceStep::kMakeCopy ||
                             replacement.failedAt == ReplaceStep::kPlaceCopy;
    return copyRefused && platform::CauseOf(replacement.error) != platform::ErrorCause::kDiskFull;
}

// The value goes into a copy of the file, which takes the file's place only once it is
// known to be whole: the file is never left cut or empty, whatever fails on the way. A link
// leads the copy beside the file it links to, which the copy then replaces.
[[nodiscard]] platform::SystemError SaveValue(const std::wstring& file, const SettingKey& key,
                                              const char* value) {
    const FileRead read = ReadFileAndFacts(file);
    if (read.error != platform::kNoError) {
        const platform::PathKind kind = platform::Platform().pathKind(file.c_str());
        if (kind == platform::PathKind::kFolder) return platform::kIsAFolder;
        if (kind != platform::PathKind::kMissing) return read.error;
        // No file (any more): one holding the value alone, as the system's writer would make.
    }
    const std::optional<std::string> after =
        WithProfileValue(read.bytes, key.section, key.name, value);
    if (!after) return WriteThroughProfile(file, key, value);
    if (read.error == platform::kNoError && *after == read.bytes) return platform::kNoError;
    // A file with more than one name would lose the others to a copy: its bytes change
    // where they are.
    if (read.facts.links > 1) return WriteInPlace(file, key, value);
    const std::wstring& target = read.facts.finalPath.empty() ? file : read.facts.finalPath;
    const Replacement replacement = ReplaceFileBytes(target, *after);
    if (replacement.error == platform::kNoError) return platform::kNoError;
    if (read.error == platform::kNoError && WritesInPlaceAfter(replacement)) {
        return WriteInPlace(target, key, value);
    }
    return replacement.error;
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

void RemoveSaveLeftovers(const std::wstring& file) {
    RemoveLeftoverCopies(file);
    const FileRead read = ReadFileAndFacts(file, false);
    if (!read.facts.finalPath.empty() && read.facts.finalPath != file) {
        RemoveLeftoverCopies(read.facts.finalPath);
    }
}

bool SettingsFileExists(const std::wstring& path) {
    return platform::Platform().pathKind(path.c_str()) != platform::PathKind::kMissing;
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
    const std::string message = "Failed to create INI file: " + Utf8Text(path);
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
