#include "injector/unprotect_guard.hpp"

#include "injector/os.hpp"

namespace injector {

unprotect_guard::unprotect_guard(std::uintptr_t address, std::size_t size) noexcept
    : address(address),
      size(size),
      // previous_protection is declared, and so initialised, before lifted.
      lifted(os().protect(address, size, page_execute_readwrite, &previous_protection)) {}

unprotect_guard::~unprotect_guard() {
    if (!lifted) return;
    std::uint32_t scratch = 0;
    os().protect(address, size, previous_protection, &scratch);
}

}  // namespace injector
