#pragma once

#include <windows.h>

#include <cstdint>

#include "injector/host_address.hpp"

// Address space laid out like a host image loaded at some base other than the preferred one.
// Pages are reserved only; a page becomes readable when a test puts something on it.
class FakeHostImage {
  public:
    explicit FakeHostImage(std::uint32_t size)
        : base_(
              static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))) {
    }
    ~FakeHostImage() { VirtualFree(base_, 0, MEM_RELEASE); }
    FakeHostImage(const FakeHostImage&) = delete;
    FakeHostImage& operator=(const FakeHostImage&) = delete;

    std::uint32_t base() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base_));
    }

    std::uint8_t* At(std::uint32_t hostAddress) const {
        return base_ + (hostAddress - injector::host_preferred_base);
    }

    // Commits the pages holding [hostAddress, hostAddress + size) as writable code.
    void Commit(std::uint32_t hostAddress, std::uint32_t size) {
        VirtualAlloc(At(hostAddress), size, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    }

    // Puts value at hostAddress as four little-endian bytes.
    void Put32(std::uint32_t hostAddress, std::uint32_t value) {
        Commit(hostAddress, 4);
        std::uint8_t* out = At(hostAddress);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    void Protect(std::uint32_t hostAddress, DWORD protection) {
        DWORD old = 0;
        VirtualProtect(At(hostAddress), 4, protection, &old);
    }
    DWORD Protection(std::uint32_t hostAddress) const {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(At(hostAddress), &info, sizeof info);
        return info.Protect;
    }

  private:
    std::uint8_t* base_;
};
