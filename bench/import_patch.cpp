/*
 * Redirects a loaded module's calls into a DLL by walking its import descriptors in memory and
 * overwriting the matching address slots. Offsets in the headers are relative to the module's
 * base, which is why each one is added to it.
 */
#include "bench/import_patch.hpp"

#include <cstdint>
#include <cstring>

namespace bench {

void* ReplaceImport(HMODULE module, const char* library, const char* function, void* replacement) {
    auto* const base = reinterpret_cast<std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;

    void* previous = nullptr;
    for (auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), library) != 0) {
            continue;
        }
        // The loader has overwritten the FirstThunk slots with addresses, so names come from
        // OriginalFirstThunk. Both arrays run in parallel and must advance together: the name at
        // index 3 belongs to the slot at index 3.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk
                                                        : descriptor->FirstThunk));
        auto* targets = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++targets) {
            // An import by ordinal has no name entry, so following it as an offset would read a
            // wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
            // The slot's page may be read-only, so it is made writable for the store and then
            // given back its earlier protection.
            DWORD protection = 0;
            VirtualProtect(&targets->u1.Function, sizeof targets->u1.Function, PAGE_READWRITE,
                           &protection);
            previous = reinterpret_cast<void*>(targets->u1.Function);
            targets->u1.Function = reinterpret_cast<std::uintptr_t>(replacement);
            VirtualProtect(&targets->u1.Function, sizeof targets->u1.Function, protection,
                           &protection);
        }
    }
    // Still null when nothing matched; with several matches, the target of the last one replaced.
    return previous;
}

}  // namespace bench
