#pragma once

#include <string>

namespace e2e {

// A fresh, empty directory under the system's temp directory, removed with its files.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Windows path, with no trailing backslash.
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

// A Linux path as Wine sees it (Z: is the Linux root).
std::string WindowsPath(const std::string& linuxPath);

bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace e2e
