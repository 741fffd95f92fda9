#include "src/settings/text_file.hpp"

#include <algorithm>
#include <cstdint>

#include "src/platform/platform.hpp"

TextFile::TextFile(const std::wstring& path, bool append) {
    static_cast<void>(platform::Platform().openFile(
        path.c_str(), append ? platform::FileOpen::kAppend : platform::FileOpen::kCreate, handle_));
}

TextFile::~TextFile() {
    if (handle_ != nullptr) static_cast<void>(Close());
}

TextFile::TextFile(TextFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
}

bool TextFile::Write(const std::string& text) {
    if (handle_ == nullptr) return false;
    const std::string bytes = TextFileBytes(text);
    return platform::Platform().writeFile(handle_, bytes.data(),
                                          static_cast<std::uint32_t>(bytes.size())) ==
           platform::kNoError;
}

bool TextFile::Close() {
    if (handle_ == nullptr) return false;
    const platform::FileHandle handle = handle_;
    handle_ = nullptr;
    return platform::Platform().closeFile(handle);
}

TextFileWrite WriteTextFile(const std::wstring& path, const std::string& text, bool append) {
    TextFile file(path, append);
    if (!file.isOpen()) return TextFileWrite::kNotOpened;
    const bool written = file.Write(text);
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

std::size_t TextFileSize(const std::string& text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
