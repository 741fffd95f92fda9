#pragma once

#include <cstdint>

// Counts the heap allocations this program makes through the global operator new, in every
// form, from any thread: linking the counter replaces the operators. Signed, so that tests can
// compare a difference of two counts with 0.
namespace support {

std::int64_t AllocationCount();

}  // namespace support
