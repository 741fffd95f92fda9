/*
 * Decodes the relative CALL at a call site and asks Windows which loaded module holds its target.
 */
#include "simhost/call_target.hpp"

#include <cstring>

namespace simhost {

std::uintptr_t CallTargetAt(const std::uint8_t* site) {
    if (site[0] != 0xE8) return 0;
    std::int32_t displacement = 0;
    std::memcpy(&displacement, site + 1, 4);
    // The displacement counts from the end of the five-byte instruction. Added as unsigned, a
    // negative one leads backwards because the address wraps at 32 bits.
    return reinterpret_cast<std::uintptr_t>(site) + 5 + static_cast<std::uint32_t>(displacement);
}

CallOwner OwnerOfCallAt(const std::uint8_t* site, HMODULE plugin) {
    const std::uintptr_t target = CallTargetAt(site);
    if (target == 0) return CallOwner::NoCall;
    HMODULE module = nullptr;
    // Fails for a target outside every module, such as code in allocated memory.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(target), &module)) {
        return CallOwner::Other;
    }
    if (plugin != nullptr && module == plugin) return CallOwner::Plugin;
    if (module == GetModuleHandleA(nullptr)) return CallOwner::Host;
    return CallOwner::Other;
}

}  // namespace simhost
