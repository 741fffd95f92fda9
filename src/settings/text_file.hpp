#pragma once

#include <cstddef>
#include <string>

#include "src/platform/platform.hpp"

// Text files through the platform table; "\n" reaches the file as CR LF.

// An open output file, owned: closed by Close, or else by the destructor.
class TextFile {
  public:
    // Created or emptied, or added to at its end (append); check isOpen.
    TextFile(const std::wstring& path, bool append);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    TextFile(TextFile&& other) noexcept;
    TextFile& operator=(TextFile&&) = delete;

    [[nodiscard]] bool isOpen() const { return handle_ != nullptr; }
    // All of `text` reaches the file, or none of it.
    [[nodiscard]] bool Write(const std::string& text);
    // False when what was written may not all have reached the file.
    [[nodiscard]] bool Close();

  private:
    platform::FileHandle handle_ = nullptr;
};

enum class [[nodiscard]] TextFileWrite{
    kWritten,
    kNotOpened,  // nothing was created
    kFailed,     // opened, but the write or the close failed: the file may be partial
};

// A whole text file in one open, one write and one close.
TextFileWrite WriteTextFile(const std::wstring& path, const std::string& text, bool append = false);

// The bytes that `text` puts in the file: each "\n" as CR LF.
std::string TextFileBytes(const std::string& text);
// Bytes that `text` takes up in the file.
std::size_t TextFileSize(const std::string& text);
