#pragma once

#include <optional>
#include <string>
#include <vector>

// Files and folders for tests and benchmarks. Built on the C library's streams only, so that it
// also fits the benchmark's host, whose image must stay small.
namespace support {

// A fresh empty directory under the temporary folder, removed with everything in it on
// destruction. Moving hands the directory on; the moved-from object holds none.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ScratchDirectory(ScratchDirectory&& other) noexcept;
    ScratchDirectory& operator=(ScratchDirectory&& other) noexcept;

    bool valid() const { return !path_.empty(); }
    // Windows path, with no trailing backslash.
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

// Whole files, byte for byte: the file's bytes, or nothing when it cannot be read; false when
// it cannot be written. A path in a std::string is UTF-8, so that folders of any name work.
std::optional<std::string> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// The same, named as the system names files, in UTF-16.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// The names of the files (not the folders) in a folder, sorted; ASCII names.
std::vector<std::string> FileNamesIn(const std::string& folder);

// A UTF-8 path in UTF-16.
std::wstring Utf16Path(const std::string& path);

// A Linux path as Wine sees it (Z: is the Linux root).
std::string WindowsPath(const std::string& linuxPath);

constexpr char kSettingsFileName[] = "ChromyxCars.ini";

}  // namespace support
