#pragma once

#include <string>

// A fresh empty directory under the temporary folder, removed with its files on destruction:
// the current directory the plugin is loaded from, with or without a settings file.
namespace bench {

class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool valid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string File(const char* name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

bool FileExists(const std::string& path);
// Whole files, byte for byte; false when the file cannot be read or written.
bool ReadWholeFile(const std::string& path, std::string& bytes);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

constexpr char kSettingsFileName[] = "ChromyxCars.ini";

}  // namespace bench
