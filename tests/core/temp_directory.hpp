#pragma once

#include <string>

// Makes a fresh directory, makes it the current one, and on destruction goes back and
// removes it with everything in it.
class TempCurrentDirectory {
  public:
    TempCurrentDirectory();
    ~TempCurrentDirectory();
    TempCurrentDirectory(const TempCurrentDirectory&) = delete;
    TempCurrentDirectory& operator=(const TempCurrentDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string previous_;
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
