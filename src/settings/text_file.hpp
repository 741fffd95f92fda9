#pragma once

#include <cstddef>
#include <string>

// Text files of ours (the default settings file, the log), written whole through the platform
// table; "\n" reaches the file as CR LF.

enum class [[nodiscard]] TextFileWrite{
    kWritten,
    kNotOpened,  // nothing was created
    kFailed,     // opened, but the write or the close failed: the file may be partial
};

// Created or emptied, or added to at its end (append), in one open, one write and one close.
TextFileWrite WriteTextFile(const std::wstring& path, const std::string& text, bool append = false);

// The bytes that `text` puts in the file: each "\n" as CR LF.
std::string TextFileBytes(const std::string& text);
// Bytes that `text` takes up in the file.
std::size_t TextFileSize(const std::string& text);
