#pragma once

#include <cstddef>
#include <cstdint>

namespace injector {

// Lifts the page protection of one byte range for the length of one access. A failed lift
// is not an error: a read goes ahead, a write only where the bytes are writable anyway, and
// the restore is skipped.
class unprotect_guard {
  public:
    unprotect_guard(std::uintptr_t address, std::size_t size) noexcept;
    ~unprotect_guard();

    unprotect_guard(const unprotect_guard&) = delete;
    unprotect_guard& operator=(const unprotect_guard&) = delete;

    [[nodiscard]] bool is_lifted() const noexcept { return lifted; }

  private:
    std::uintptr_t address;
    std::size_t size;
    std::uint32_t previous_protection = 0;
    bool lifted = false;
};

}  // namespace injector
