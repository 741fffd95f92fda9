#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "injector/os.hpp"

struct ProtectCall {
    std::uintptr_t address;
    std::size_t size;
    std::uint32_t protection;
    bool succeeded;
    bool operator==(const ProtectCall& other) const {
        return address == other.address && size == other.size && protection == other.protection &&
               succeeded == other.succeeded;
    }
};

struct FlushCall {
    std::uintptr_t address;
    std::size_t size;
    bool operator==(const FlushCall& other) const {
        return address == other.address && size == other.size;
    }
};

// Records every platform call of the hooking code and passes it on to the real platform,
// unless told to fail protection changes or to report another module base. Installed for its
// lifetime.
class FakeOs {
  public:
    FakeOs();
    ~FakeOs();
    FakeOs(const FakeOs&) = delete;
    FakeOs& operator=(const FakeOs&) = delete;

    bool failProtect = false;
    std::uintptr_t moduleBase = 0;  // 0: the real one

    std::vector<ProtectCall> protectCalls;
    std::vector<FlushCall> flushCalls;
    int readableQueries = 0;
    int writableQueries = 0;
    int moduleBaseQueries = 0;

  private:
    injector::os_override override_;
};
