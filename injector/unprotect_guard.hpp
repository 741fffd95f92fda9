#pragma once

#include <cstddef>
#include <cstdint>

namespace injector {

// Lifts the page protection of one byte range for the length of one access. A failed lift
// is not an error: the access goes ahead, and only the restore is skipped.
class unprotect_guard {
  public:
    unprotect_guard(std::uintptr_t address, std::size_t size) noexcept;
    ~unprotect_guard();

    unprotect_guard(const unprotect_guard&) = delete;
    unprotect_guard& operator=(const unprotect_guard&) = delete;

  private:
    std::uintptr_t address;
    std::size_t size;
    std::uint32_t previous_protection = 0;
    bool lifted = false;
};

}  // namespace injector
