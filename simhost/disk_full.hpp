#pragma once

#include <string>

#include "simhost/options.hpp"

namespace simhost {

// From now on the system's WriteFile acts as on a full disk for the files the option names:
// a write that would take such a file past its room puts in what fits and fails with
// ERROR_DISK_FULL, as every caller sees it (the C runtime, the profile writer, file copies).
// Returns the name of the patched function, or an empty string when none could be patched.
std::string FillDisk(const DiskFull& diskFull);

}  // namespace simhost
