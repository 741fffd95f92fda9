#include "src/settings/profile_edit.hpp"

#include <cstddef>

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

}  // namespace

std::optional<std::string> WithProfileValue(std::string_view file, std::string_view section,
                                            std::string_view key, std::string_view value) {
    const bool utf16 = file.size() >= 2 && ((file[0] == '\xff' && file[1] == '\xfe') ||
                                            (file[0] == '\xfe' && file[1] == '\xff'));
    if (utf16) return std::nullopt;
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
            return Replaced(file, lineStart + text.size(), lineStart + text.size(),
                            std::string("=").append(value));
        }
        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && IsBlank(text[valueStart])) ++valueStart;
        return Replaced(file, lineStart + valueStart, lineStart + text.size(), value);
    }

    const std::string_view lineEnd = LineEndOf(file);
    std::string added;
    if (sectionFound) {
        // After the section's last line, which may be the file's last without a line end.
        const bool ended = sectionEnd > 0 && IsLineEnd(file[sectionEnd - 1]);
        if (!ended) added.append(lineEnd);
        added.append(key).append("=").append(value).append(lineEnd);
        return Replaced(file, sectionEnd, sectionEnd, added);
    }
    if (!file.empty() && !IsLineEnd(file.back()) && file.size() > bom) added.append(lineEnd);
    added.append("[").append(section).append("]").append(lineEnd);
    added.append(key).append("=").append(value).append(lineEnd);
    return Replaced(file, file.size(), file.size(), added);
}
