#pragma once

#include <cstdint>

// Counts the heap allocations this program makes through the global operator new (the
// benchmark replaces it), from any thread.
namespace bench {

std::uint64_t AllocationCount();

}  // namespace bench
