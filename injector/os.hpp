#pragma once

#include <cstddef>
#include <cstdint>

#include "seam/scoped_override.hpp"

// The few platform calls the hooking code makes, behind one replaceable table so that tests
// can make a lift fail, count restores or fake the module base.
namespace injector {

static_assert(sizeof(void*) == 4, "the hooking code patches 32-bit x86 code");

// PAGE_EXECUTE_READWRITE: the protection every access to code lifts to.
constexpr std::uint32_t page_execute_readwrite = 0x40;

struct os_layer {
    // Sets the protection of the pages holding [address, address + size); on success writes
    // the previous protection to *previous and returns true.
    bool (*protect)(std::uintptr_t address, std::size_t size, std::uint32_t protection,
                    std::uint32_t* previous);
    // Makes the processor see code just written at [address, address + size).
    void (*flush_code)(std::uintptr_t address, std::size_t size);
    // True when every byte of [address, address + size) is committed and readable.
    bool (*is_readable)(std::uintptr_t address, std::size_t size);
    // True when every byte of [address, address + size) is committed and writable as it is.
    bool (*is_writable)(std::uintptr_t address, std::size_t size);
    // Load address of the process's executable.
    std::uintptr_t (*module_base)();
};

// The real Windows calls.
os_layer native_os();

// The table in use: the native one unless an os_override is alive.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an os_override replaces it
extern os_layer current_os;
os_layer& os_slot();  // written by os_override only
inline const os_layer& os() {
    return current_os;
}
using os_override = seam::ScopedOverride<os_layer, os_slot>;

}  // namespace injector
