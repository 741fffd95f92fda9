#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/platform/platform.hpp"

// A file's new bytes put in its place in one step: written into a copy beside it under a name
// of this write's own, read back, and only then moved over the file. Whatever fails on the
// way, the file is as it was and the copy is gone.

// Where it failed.
enum class ReplaceStep {
    kNone,
    kMakeCopy,   // the copy could not be created (a folder closed to new files, a long name)
    kWriteCopy,  // the copy could not be written whole (a full disk)
    kPlaceCopy,  // the copy could not take the file's place (another program holds the file)
};

struct Replacement {
    platform::SystemError error = platform::kNoError;
    ReplaceStep failedAt = ReplaceStep::kNone;
};

[[nodiscard]] Replacement ReplaceFileBytes(const std::wstring& path, std::string_view bytes);

// The copy's name: the file's own with ".<process id>-<count>.tmp", so that two processes,
// or two writes of one process, never share one. In the form without a length limit when
// the name is too long for the ordinary form.
std::wstring CopyPathOf(const std::wstring& path, std::uint32_t processId, std::uint32_t count);

// Removes the copies beside `path` that writes of processes no longer running left behind (the
// process ended between the write and the move), and the copy "<name>.tmp" of earlier
// versions. Nothing else in the folder is touched.
void RemoveLeftoverCopies(const std::wstring& path);
