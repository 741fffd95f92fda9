/*
 * Expands line ends in memory before the write, so the platform file receives finished bytes and
 * the size can be told without a file.
 */
#include "src/settings/text_file.hpp"

#include <algorithm>

#include "src/platform/platform.hpp"

TextFileWrite WriteTextFile(const std::wstring& path, const std::string& text, bool append) {
    platform::File file;
    static_cast<void>(
        file.Open(path, append ? platform::FileOpen::kAppend : platform::FileOpen::kCreate));
    if (!file.isOpen()) return TextFileWrite::kNotOpened;
    const bool written = file.Write(TextFileBytes(text)) == platform::kNoError;
    // Closed after a failed write too, and a failed close alone also makes the result kFailed.
    const bool closed = file.Close();
    return written && closed ? TextFileWrite::kWritten : TextFileWrite::kFailed;
}

std::string TextFileBytes(const std::string& text) {
    std::string bytes;
    bytes.reserve(TextFileSize(text));
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// Must agree with TextFileBytes: "a\nb\n" has 4 characters and gives 6.
std::size_t TextFileSize(const std::string& text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
