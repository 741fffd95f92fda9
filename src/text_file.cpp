#include "src/text_file.hpp"

#include <algorithm>
#include <cstdint>

#include "src/platform.hpp"

TextFileWrite WriteTextFile(const char* path, const std::string& text, bool append) {
    const platform::Api& api = platform::Platform();
    void* const file = api.openTextFile(path, append);
    if (file == nullptr) return TextFileWrite::kNotOpened;
    // Nothing between the open and the close can throw, so the file is always closed.
    const bool written = api.writeFile(file, text.data(), static_cast<std::uint32_t>(text.size()));
    const bool closed = api.closeFile(file);
    return written && closed ? TextFileWrite::kWritten : TextFileWrite::kFailed;
}

std::size_t TextFileSize(const std::string& text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
