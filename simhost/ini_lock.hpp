#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simhost/options.hpp"

namespace simhost {

// Holds the plugin's settings file open during the given frames, as another program might:
// without sharing (an editor, a backup tool), so that every write to it fails, or sharing
// reading and writing (a scanner, a sync client), so that it can be written but not replaced.
class IniLock {
  public:
    IniLock(const std::vector<FrameRange>& ranges, bool sharesWriting)
        : ranges_(ranges), sharesWriting_(sharesWriting) {}
    ~IniLock();
    IniLock(const IniLock&) = delete;
    IniLock& operator=(const IniLock&) = delete;

    // Before each frame, in the host's current directory (the plugin's).
    void BeforeFrame(std::int32_t frame);

  private:
    const std::vector<FrameRange>& ranges_;
    bool sharesWriting_;
    void* handle_ = nullptr;
};

// Holds the lock that the plugin's saves of its settings file take, during the given frames, as
// another game's save in the same folder would.
struct SaveLockThread;
class SaveLockHold {
  public:
    explicit SaveLockHold(const std::vector<FrameRange>& ranges);
    ~SaveLockHold();
    SaveLockHold(const SaveLockHold&) = delete;
    SaveLockHold& operator=(const SaveLockHold&) = delete;

    void BeforeFrame(std::int32_t frame);

  private:
    void Release();

    const std::vector<FrameRange>& ranges_;
    void* handle_ = nullptr;  // the thread that holds it
    std::unique_ptr<SaveLockThread> state_;
};

// The settings file's ENABLE and DELAY as its bytes hold them, reported when they changed
// (--report-ini); read whole each frame, never through the system's profile cache.
class IniWatch {
  public:
    void BeforeFrame(std::int32_t frame);

  private:
    std::string last_;
};

}  // namespace simhost
