#include "injector/host_address.hpp"

#include "injector/os.hpp"

namespace injector {

std::uint32_t host_module_base() {
    static const std::uint32_t base = static_cast<std::uint32_t>(os().module_base());
    return base;
}

std::uint32_t translate_host_address_from(std::uint32_t module_base, std::uint32_t host_address) {
    return module_base + host_address - host_preferred_base;
}

std::uint32_t translate_host_address(std::uint32_t host_address) {
    return translate_host_address_from(host_module_base(), host_address);
}

}  // namespace injector
