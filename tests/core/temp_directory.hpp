#pragma once

#include <string>

#include "tests/support/scratch_directory.hpp"

// A fresh directory made the current one for the object's life: the plugin names its settings
// file relative to the current directory.
class TempCurrentDirectory {
  public:
    TempCurrentDirectory();
    ~TempCurrentDirectory();
    TempCurrentDirectory(const TempCurrentDirectory&) = delete;
    TempCurrentDirectory& operator=(const TempCurrentDirectory&) = delete;

    const std::string& path() const { return directory_.path(); }

  private:
    std::string previous_;
    support::ScratchDirectory directory_;
};
