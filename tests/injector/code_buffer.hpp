#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Pages of the test's own that tests fill with machine code or probe bytes.
class CodeBuffer {
  public:
    explicit CodeBuffer(std::size_t size = 4096)
        : size_(size),
          base_(static_cast<std::uint8_t*>(
              VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE))) {}
    ~CodeBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
    CodeBuffer(const CodeBuffer&) = delete;
    CodeBuffer& operator=(const CodeBuffer&) = delete;

    std::uint8_t* data(std::size_t offset = 0) const { return base_ + offset; }
    std::uintptr_t address(std::size_t offset = 0) const {
        return reinterpret_cast<std::uintptr_t>(base_ + offset);
    }

    void write(std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
        std::uint8_t* out = base_ + offset;
        for (std::uint8_t b : bytes) *out++ = b;
    }
    void write32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) base_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::uint32_t read32(std::size_t offset) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{base_[offset + i]} << (8 * i);
        return value;
    }

    void protect(DWORD protection) {
        DWORD old = 0;
        VirtualProtect(base_, size_, protection, &old);
    }
    DWORD protection(std::size_t offset = 0) const {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(base_ + offset, &info, sizeof info);
        return info.Protect;
    }

  private:
    std::size_t size_;
    std::uint8_t* base_;
};
