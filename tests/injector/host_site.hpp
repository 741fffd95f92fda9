#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "code_buffer.hpp"
#include "injector/host_address.hpp"

// A host call site in a buffer of the test's own: CALL callee; RET. Running it is the host
// passing through the site once.
class HostSite {
  public:
    using Callee = void* (*)();

    explicit HostSite(Callee callee) {
        PointAt(callee);
        buffer_.write(kOffset + 5, {0xC3});
    }

    // Rewrites the CALL to go to another callee, as a host with other code would have it.
    void PointAt(Callee callee) {
        buffer_.write(kOffset, {0xE8});
        buffer_.write32(
            kOffset + 1,
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callee) - (address() + 5)));
    }
    void Fill(std::uint8_t value) { std::memset(buffer_.data(kOffset), value, 5); }
    // Protection of the site's page, as the host's loader would set it.
    void Protect(DWORD protection) { buffer_.protect(protection); }

    std::uintptr_t address() const { return buffer_.address(kOffset); }
    // The host address whose translation lands on this site.
    std::uint32_t hostAddress() const {
        return static_cast<std::uint32_t>(address()) - injector::host_module_base() +
               injector::host_preferred_base;
    }
    std::array<std::uint8_t, 5> bytes() const {
        std::array<std::uint8_t, 5> out{};
        std::memcpy(out.data(), buffer_.data(kOffset), out.size());
        return out;
    }

    void* Run() const { return reinterpret_cast<Callee>(buffer_.data(kOffset))(); }

  private:
    static constexpr std::size_t kOffset = 0x80;
    CodeBuffer buffer_;
};
