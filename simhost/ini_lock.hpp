#pragma once

#include <cstdint>
#include <vector>

#include "simhost/options.hpp"

namespace simhost {

// Holds the plugin's settings file open without sharing during the given frames, as another
// program (an editor, a backup tool) might, so that every write to it fails.
class IniLock {
  public:
    explicit IniLock(const std::vector<FrameRange>& ranges) : ranges_(ranges) {}
    ~IniLock();
    IniLock(const IniLock&) = delete;
    IniLock& operator=(const IniLock&) = delete;

    // Before each frame, in the host's current directory (the plugin's).
    void BeforeFrame(std::int32_t frame);

  private:
    const std::vector<FrameRange>& ranges_;
    void* handle_ = nullptr;
};

}  // namespace simhost
