// The save of a value the player changed in game: the one-key edit of the file's bytes, the
// copy that takes the file's place, and the writes in place where no copy can.
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

#include "src/platform/decimal_text.hpp"
#include "src/platform/platform.hpp"
#include "src/platform/wide_text.hpp"
#include "src/settings/settings.hpp"

// The one-key edit.
namespace {

// The blanks the profile reader trims around names and values (0x1A, the old end-of-file
// mark, among them).
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A name as the reader compares it: up to a NUL, which ends its text there.
bool SameName(std::string_view found, std::string_view wanted) {
    found = found.substr(0, found.find('\0'));
    if (found.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (Lower(found[i]) != Lower(wanted[i])) return false;
    }
    return true;
}

// One line of the file: [start, end) holds its text without blanks at either side; next is
// where the following line starts.
struct Line {
    std::size_t start;
    std::size_t end;
    std::size_t next;
};

class Lines {
  public:
    explicit Lines(std::string_view file) : file_(file) {}

    // The next line, false at the end of the file.
    bool Next(Line& line) {
        if (at_ >= file_.size()) return false;
        std::size_t end = at_;
        while (end < file_.size() && !IsLineEnd(file_[end])) ++end;
        line.next = end;
        if (line.next < file_.size() && file_[line.next] == '\r') ++line.next;
        if (line.next < file_.size() && file_[line.next] == '\n') ++line.next;
        std::size_t start = at_;
        while (start < end && IsBlank(file_[start])) ++start;
        while (end > start && IsBlank(file_[end - 1])) --end;
        line.start = start;
        line.end = end;
        at_ = line.next;
        return true;
    }

  private:
    std::string_view file_;
    std::size_t at_ = 0;
};

// The section's name when the line is a section's header: from after '[' to the last ']'.
bool SectionName(std::string_view text, std::string_view& name) {
    if (text.empty() || text.front() != '[') return false;
    const std::size_t close = text.rfind(']');
    if (close == 0 || close == std::string_view::npos) return false;
    name = text.substr(1, close - 1);
    return true;
}

// The line end the file uses first, CR LF when it has none.
std::string_view LineEndOf(std::string_view file) {
    const std::size_t end = file.find_first_of("\r\n");
    if (end == std::string_view::npos) return "\r\n";
    if (file[end] == '\n') return "\n";
    return end + 1 < file.size() && file[end + 1] == '\n' ? std::string_view("\r\n")
                                                          : std::string_view("\r");
}

std::string Replaced(std::string_view file, std::size_t from, std::size_t to,
                     std::string_view with) {
    std::string text;
    text.reserve(file.size() - (to - from) + with.size());
    text.append(file.substr(0, from)).append(with).append(file.substr(to));
    return text;
}

// The bytes [from, to) of a file's text give way to `with`.
struct Edit {
    std::size_t from;
    std::size_t to;
    std::string with;
};

// The edit of a text of one byte a character.
Edit EditOf(std::string_view file, std::string_view section, std::string_view key,
            std::string_view value) {
    // A UTF-8 byte order mark is not part of the first line's text.
    const std::size_t bom = file.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;

    Lines lines(file.substr(bom));
    Line line{};
    bool inSection = false;
    bool sectionFound = false;
    std::size_t sectionEnd = 0;  // after the last line with text in the section
    while (lines.Next(line)) {
        const std::string_view text = file.substr(bom + line.start, line.end - line.start);
        if (text.empty()) continue;
        std::string_view name;
        if (SectionName(text, name)) {
            // Only the first section of the name counts: the reader never looks further.
            if (inSection) break;
            inSection = !sectionFound && SameName(name, section);
            sectionFound = sectionFound || inSection;
            sectionEnd = bom + line.next;
            continue;
        }
        if (!inSection) continue;
        sectionEnd = bom + line.next;
        const std::size_t equals = text.find('=');
        std::string_view keyName = text.substr(0, equals);
        while (!keyName.empty() && IsBlank(keyName.back())) keyName.remove_suffix(1);
        if (!SameName(keyName, key)) continue;

        const std::size_t lineStart = bom + line.start;
        if (equals == std::string_view::npos) {
            // A key without a value: it gets one.
            return {lineStart + text.size(), lineStart + text.size(),
                    std::string("=").append(value)};
        }
        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && IsBlank(text[valueStart])) ++valueStart;
        return {lineStart + valueStart, lineStart + text.size(), std::string(value)};
    }

    const std::string_view lineEnd = LineEndOf(file);
    std::string added;
    if (sectionFound) {
        // After the section's last line, which may be the file's last without a line end.
        const bool ended = sectionEnd > 0 && IsLineEnd(file[sectionEnd - 1]);
        if (!ended) added.append(lineEnd);
        added.append(key).append("=").append(value).append(lineEnd);
        return {sectionEnd, sectionEnd, added};
    }
    if (!file.empty() && !IsLineEnd(file.back()) && file.size() > bom) added.append(lineEnd);
    added.append("[").append(section).append("]").append(lineEnd);
    added.append(key).append("=").append(value).append(lineEnd);
    return {file.size(), file.size(), added};
}

}  // namespace

std::optional<std::string> WithProfileValue(std::string_view file, std::string_view section,
                                            std::string_view key, std::string_view value) {
    const bool little = file.substr(0, 2) == "\xff\xfe";
    if (!little && file.substr(0, 2) != "\xfe\xff") {
        const Edit edit = EditOf(file, section, key, value);
        return Replaced(file, edit.from, edit.to, edit.with);
    }
    // UTF-16 after its byte order mark: edited as one character a code unit, the ASCII ones as
    // they are and every other as a byte no name of ours holds, so that offsets map back.
    if (file.size() % 2 != 0) return std::nullopt;
    constexpr std::size_t kMark = 2;
    constexpr unsigned kByte = 8;
    constexpr unsigned kAsciiEnd = 0x80;
    std::string units;
    units.reserve((file.size() - kMark) / 2);
    for (std::size_t at = kMark; at < file.size(); at += 2) {
        const auto first = static_cast<unsigned char>(file[at]);
        const auto second = static_cast<unsigned char>(file[at + 1]);
        const unsigned unit = little ? first | second << kByte : second | first << kByte;
        units += unit < kAsciiEnd ? static_cast<char>(unit) : '\x80';
    }
    const Edit edit = EditOf(units, section, key, value);
    std::string with;
    for (const char c : edit.with) {
        with.append(little ? std::string{c, '\0'} : std::string{'\0', c});
    }
    return Replaced(file, kMark + 2 * edit.from, kMark + 2 * edit.to, with);
}

// The copy that takes a file's place.
namespace {

// A name taken already (a copy left behind by an earlier process of the same id) is skipped.
constexpr int kNamesTried = 8;
constexpr wchar_t kCopyEnd[] = L".tmp";

// Copies made by this process: the second part of each copy's name.
std::uint32_t NextCopyCount() {
    static std::atomic<std::uint32_t> made{0};
    return ++made;
}

// The copy's name: the file's own with ".<process id>-<count>.tmp", so that two processes,
// or two writes of one process, never share one.
std::wstring CopyPathOf(const std::wstring& path, std::uint32_t processId, std::uint32_t count) {
    return path + L"." + WideText(ToDecimalText(processId)) + L"-" +
           WideText(ToDecimalText(count)) + kCopyEnd;
}

// The process id in a copy's name after "<name>.", when it is one: "<id>-<count>.tmp".
bool CopyProcess(std::wstring_view rest, std::uint32_t& processId) {
    const std::wstring_view end(kCopyEnd);
    if (rest.size() <= end.size() || rest.substr(rest.size() - end.size()) != end) return false;
    rest.remove_suffix(end.size());
    const std::size_t dash = rest.find(L'-');
    if (dash == 0 || dash == std::wstring_view::npos || dash + 1 == rest.size()) return false;
    constexpr std::uint64_t kBase = 10;
    constexpr std::uint64_t kLargestId = 0xFFFFFFFFU;
    std::uint64_t id = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) continue;
        if (rest[i] < L'0' || rest[i] > L'9') return false;
        if (i < dash) id = id * kBase + static_cast<std::uint64_t>(rest[i] - L'0');
        if (id > kLargestId) return false;
    }
    processId = static_cast<std::uint32_t>(id);
    return true;
}

}  // namespace

Replacement ReplaceFileBytes(const std::wstring& path, std::string_view bytes,
                             std::uint32_t attributes) {
    const platform::Api& api = platform::Platform();
    platform::File copy;
    std::wstring copyPath;
    platform::SystemError error = platform::kNoError;
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        copyPath = CopyPathOf(path, api.processId(), NextCopyCount());
        error = copy.Open(copyPath, platform::FileOpen::kCreateNew);
        if (error != platform::kFileExists) break;
    }
    if (!copy.isOpen()) return {error, ReplaceStep::kMakeCopy};

    error = copy.Write(bytes);
    if (error == platform::kNoError) {
        // A writer can report success and yet leave the file short: what counts is what the
        // copy holds.
        std::string written;
        error = copy.Read(written);
        if (error == platform::kNoError && written != bytes) error = platform::kNotWrittenWhole;
    }
    if (!copy.Close() && error == platform::kNoError) error = platform::kNotWrittenWhole;
    // The file's own attributes (hidden, system) go with the copy that takes its place; a new
    // file has the archive mark already, as every written file has.
    if (error == platform::kNoError && (attributes & ~platform::kArchiveAttribute) != 0) {
        error = api.setAttributes(copyPath.c_str(), attributes);
    }
    ReplaceStep failedAt = ReplaceStep::kWriteCopy;
    if (error == platform::kNoError) {
        error = api.moveFile(copyPath.c_str(), path.c_str());
        if (error == platform::kNoError) return {};
        failedAt = ReplaceStep::kPlaceCopy;
    }
    api.removeFile(copyPath.c_str());
    return {error, failedAt};
}

void RemoveLeftoverCopies(const std::wstring& path) {
    const platform::Api& api = platform::Platform();
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    const std::wstring prefix = path.substr(slash + 1) + L".";
    const std::wstring folder = path.substr(0, slash);
    for (const std::wstring& name : api.filesStartingWith(folder.c_str(), prefix.c_str())) {
        const std::wstring_view rest = std::wstring_view(name).substr(prefix.size());
        std::uint32_t processId = 0;
        const bool leftover =
            rest == L"tmp" || (CopyProcess(rest, processId) && !api.processRunning(processId));
        if (!leftover) continue;
        std::wstring copy = folder;
        copy.append(L"\\").append(name);
        api.removeFile(copy.c_str());
    }
}

// The save itself.
namespace {

// A file's bytes and what a save must know of it.
struct FileRead {
    platform::SystemError error = platform::kNoError;
    std::string bytes;
    platform::FileFacts facts;
};

FileRead ReadFileAndFacts(const std::wstring& path, bool bytesToo = true) {
    FileRead read;
    platform::File file;
    read.error = file.Open(path, platform::FileOpen::kRead);
    if (!file.isOpen()) return read;
    if (bytesToo) read.error = file.Read(read.bytes);
    if (read.error == platform::kNoError) {
        read.error = platform::Platform().fileFacts(file.get(), read.facts);
    }
    return read;
}

// The value written into the file itself, where no copy can take the file's place: only the
// bytes from the first change on are written, read back, and put back as they were when the
// file does not hold what it should.
[[nodiscard]] platform::SystemError WriteInPlace(const std::wstring& path, const SettingKey& key,
                                                 const char* value) {
    platform::File file;
    platform::SystemError error = file.Open(path, platform::FileOpen::kUpdate);
    if (!file.isOpen()) return error;
    std::string before;
    error = file.Read(before);
    if (error != platform::kNoError) return error;
    const std::optional<std::string> after = WithProfileValue(before, key.section, key.name, value);
    if (!after) return platform::kUnreadableText;
    if (*after == before) return platform::kNoError;
    std::size_t same = 0;
    while (same < before.size() && same < after->size() && before[same] == (*after)[same]) ++same;
    const platform::Api& api = platform::Platform();
    const auto put = [&](const std::string& bytes) {
        platform::SystemError putError = api.seekFile(file.get(), static_cast<std::uint32_t>(same));
        if (putError == platform::kNoError) {
            putError = file.Write(std::string_view(bytes).substr(same));
        }
        if (putError == platform::kNoError) putError = api.endFileHere(file.get());
        return putError;
    };
    error = put(*after);
    if (error == platform::kNoError) {
        std::string written;
        error = file.Read(written);
        if (error == platform::kNoError && written != *after) error = platform::kNotWrittenWhole;
    }
    if (error != platform::kNoError) static_cast<void>(put(before));
    if (!file.Close() && error == platform::kNoError) error = platform::kNotWrittenWhole;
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

// How long a save waits for another game's save of the same file.
constexpr std::uint32_t kLockWaitMs = 1000;
// What the names of the system's objects fit: MAX_PATH with its terminator.
constexpr std::size_t kLongestLockName = 259;

// The lock of one settings file across processes: named after its full path as the system
// compares it (any case), without the backslashes that a name may not hold; a path too long
// for the name keeps its end, which tells files apart.
std::wstring LockNameOf(const std::wstring& file) {
    std::wstring path = platform::UpperCase(file);
    for (wchar_t& c : path) {
        if (c == L'\\') c = L'/';
    }
    const std::wstring start = L"ChromyxCars save ";
    const std::size_t room = kLongestLockName - start.size();
    return start + (path.size() > room ? path.substr(path.size() - room) : path);
}

// The value goes into a copy of the file, which takes the file's place only once it is
// known to be whole: the file is never left cut or empty, whatever fails on the way. A link
// leads the copy beside the file it links to, which the copy then replaces.
[[nodiscard]] platform::SystemError SaveValue(const std::wstring& file, const SettingKey& key,
                                              const char* value) {
    // The profile calls would refuse the name, or take it for a file of another name.
    if (file.size() > platform::kLongestProfileName) return platform::kNameTooLong;
    // From the read to the move, no other game's save of the file comes between: it would
    // drop this one's value, or this one its.
    platform::NamedLock lock;
    const platform::SystemError locked = lock.Take(LockNameOf(file), kLockWaitMs);
    if (locked != platform::kNoError) return locked;
    const FileRead read = ReadFileAndFacts(file);
    if (read.error != platform::kNoError) {
        const platform::PathKind kind = platform::Platform().pathKind(file.c_str());
        if (kind == platform::PathKind::kFolder) return platform::kIsAFolder;
        if (kind != platform::PathKind::kMissing) return read.error;
        // No file (any more): one holding the value alone, as the system's writer would make.
    }
    const std::optional<std::string> after =
        WithProfileValue(read.bytes, key.section, key.name, value);
    if (!after) return platform::kUnreadableText;
    if (read.error == platform::kNoError && *after == read.bytes) return platform::kNoError;
    // Read-only is the player's choice (a move would go over it on some systems).
    if ((read.facts.attributes & platform::kReadOnlyAttribute) != 0) return platform::kReadOnly;
    // A file with more than one name would lose the others to a copy: its bytes change
    // where they are.
    if (read.facts.links > 1) return WriteInPlace(file, key, value);
    const std::wstring& target = read.facts.finalPath.empty() ? file : read.facts.finalPath;
    const Replacement replacement = ReplaceFileBytes(target, *after, read.facts.attributes);
    if (replacement.error == platform::kNoError) return platform::kNoError;
    if (read.error == platform::kNoError && WritesInPlaceAfter(replacement)) {
        return WriteInPlace(target, key, value);
    }
    return replacement.error;
}

}  // namespace

platform::SystemError SaveEnabled(const std::wstring& path, bool enabled) {
    return SaveValue(path, kEnableKey, EnabledText(enabled));
}

platform::SystemError SaveDelay(const std::wstring& path, std::int32_t delayMs) {
    return SaveValue(path, kDelayKey, ToDecimalText(delayMs).c_str());
}

void RemoveSaveLeftovers(const std::wstring& file) {
    RemoveLeftoverCopies(file);
    const FileRead read = ReadFileAndFacts(file, false);
    if (!read.facts.finalPath.empty() && read.facts.finalPath != file) {
        RemoveLeftoverCopies(read.facts.finalPath);
    }
}
