#pragma once

#include <string>

// A whole text file in one open, one write and one close, through the platform table.
enum class TextFileWrite {
    kWritten,
    kNotOpened,  // nothing was created
    kFailed,     // opened, but the write or the close failed: the file may be partial
};

// "\n" reaches the file as CR LF.
TextFileWrite WriteTextFile(const char* path, const std::string& text, bool append = false);

// Bytes that `text` takes up in the file.
std::size_t TextFileSize(const std::string& text);
