#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "injector/raw_access.hpp"

namespace injector {

// Root of everything that can take back what it did to code.
class scoped_base {
  public:
    virtual ~scoped_base() = default;
    virtual void undo() = 0;
};

// Keeps a copy of up to bufsize bytes of code and writes it back on undo or destruction.
template <std::size_t bufsize>
class scoped_basic : public scoped_base {
  public:
    scoped_basic() = default;
    // Two owners of the same saved bytes would write them back twice.
    scoped_basic(const scoped_basic&) = delete;
    scoped_basic& operator=(const scoped_basic&) = delete;

    // Deliberately this class's own undo: a derived class is already gone.
    ~scoped_basic() override { scoped_basic::undo(); }

    // A write-back the page refuses is skipped; the bytes stay held (is_holding()).
    void undo() override {
        if (!holds_bytes) return;
        if (write_raw(saved_address, saved_bytes, saved_size, unprotect)) holds_bytes = false;
    }

    virtual void capture(std::uintptr_t address, std::size_t size, bool unprotect) {
        assert(size <= bufsize);
        if (size > bufsize) return;  // never copy past saved_bytes, even without assertions
        // Bytes of an earlier capture go back first, so this one saves the originals.
        undo();
        this->unprotect = unprotect;
        holds_bytes = true;
        saved_address = address;
        saved_size = size;
        read_raw(address, saved_bytes, size, unprotect);
    }

    // Drops the saved bytes without writing them back: the code was never changed.
    void discard() noexcept { holds_bytes = false; }

    [[nodiscard]] bool is_holding() const noexcept { return holds_bytes; }
    const std::uint8_t* saved_data() const noexcept { return saved_bytes; }

  private:
    std::uint8_t saved_bytes[bufsize] = {};
    std::uintptr_t saved_address = 0;
    std::size_t saved_size = 0;
    bool holds_bytes = false;
    bool unprotect = false;
};

// Guard of one CALL site: a relative CALL is five bytes long.
class scoped_call : public scoped_basic<sizeof(relative_call)> {};

}  // namespace injector
