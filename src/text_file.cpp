/*
 * Opens, writes and closes a text file through the platform table, with one TextFile at a time
 * owning the handle; WriteTextFile runs the three steps and sums them up in one outcome.
 */
#include "src/text_file.hpp"

#include <algorithm>
#include <cstdint>

#include "src/platform.hpp"

TextFile::TextFile(const wchar_t* path, bool append)
    : handle_(platform::Platform().openTextFile(path, append)) {}

TextFile::~TextFile() {
    if (handle_ != nullptr) static_cast<void>(Close());
}

TextFile::TextFile(TextFile&& other) noexcept : handle_(other.handle_) {
    // Otherwise both destructors would close the same handle.
    other.handle_ = nullptr;
}

bool TextFile::Write(const std::string& text) {
    return handle_ != nullptr && platform::Platform().writeFile(
                                     handle_, text.data(), static_cast<std::uint32_t>(text.size()));
}

bool TextFile::Close() {
    if (handle_ == nullptr) return false;
    const platform::FileHandle handle = handle_;
    // Cleared first, so that the destructor does not close it again.
    handle_ = nullptr;
    return platform::Platform().closeFile(handle);
}

TextFileWrite WriteTextFile(const wchar_t* path, const std::string& text, bool append) {
    TextFile file(path, append);
    if (!file.isOpen()) return TextFileWrite::kNotOpened;
    const bool written = file.Write(text);
    // Closed here because the destructor would drop the result.
    const bool closed = file.Close();
    return written && closed ? TextFileWrite::kWritten : TextFileWrite::kFailed;
}

std::size_t TextFileSize(const std::string& text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
