#include "simhost/call_target.hpp"

#include <cstring>

namespace simhost {

CallOwner OwnerOfCallAt(const std::uint8_t* site, HMODULE plugin) {
    if (site[0] != 0xE8) return CallOwner::NoCall;
    std::int32_t displacement = 0;
    std::memcpy(&displacement, site + 1, 4);
    const auto target = reinterpret_cast<std::uintptr_t>(site) + 5 + displacement;
    HMODULE module = nullptr;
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
