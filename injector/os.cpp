#include "injector/os.hpp"

#include <windows.h>

namespace injector {
namespace {

bool native_protect(std::uintptr_t address, std::size_t size, std::uint32_t protection,
                    std::uint32_t* previous) {
    DWORD old = 0;
    if (VirtualProtect(reinterpret_cast<LPVOID>(address), size, protection, &old) == 0) {
        return false;
    }
    *previous = old;
    return true;
}

void native_flush_code(std::uintptr_t address, std::size_t size) {
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<LPCVOID>(address), size);
}

constexpr DWORD readable_protections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                       PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                       PAGE_EXECUTE_WRITECOPY;
constexpr DWORD writable_protections =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// True when every page of [address, address + size) is committed with one of `allowed`.
bool range_allows(std::uintptr_t address, std::size_t size, DWORD allowed) {
    const std::uintptr_t end = address + size;
    if (end < address) return false;  // wraps past the top of the address space
    std::uintptr_t current = address;
    while (current < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<LPCVOID>(current), &info, sizeof info) == 0) {
            return false;
        }
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (info.Protect & allowed) == 0) {
            return false;
        }
        const std::uintptr_t region_end =
            reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (region_end <= current) return false;  // last region of the address space
        current = region_end;
    }
    return true;
}

bool native_is_readable(std::uintptr_t address, std::size_t size) {
    return range_allows(address, size, readable_protections);
}

bool native_is_writable(std::uintptr_t address, std::size_t size) {
    return range_allows(address, size, writable_protections);
}

std::uintptr_t native_module_base() {
    return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
}

}  // namespace

// Constant-initialised, so it is usable during any static initialisation.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): see os.hpp
os_layer current_os{native_protect, native_flush_code, native_is_readable, native_is_writable,
                    native_module_base};

os_layer native_os() {
    return os_layer{native_protect, native_flush_code, native_is_readable, native_is_writable,
                    native_module_base};
}

os_layer& os_slot() {
    return current_os;
}

}  // namespace injector
