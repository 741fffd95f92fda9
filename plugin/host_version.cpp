#include "plugin/host_version.hpp"

#include "injector/host_address.hpp"
#include "injector/os.hpp"
#include "injector/raw_access.hpp"

namespace plugin {
namespace {

struct ProbeTest {
    std::uint32_t hostAddress;
    std::uint32_t expected;  // the four bytes read as one little-endian value
    std::int32_t versionId;
};

// In the order the tests run; the first match decides.
constexpr ProbeTest kProbeTable[] = {
    {0x401000, 0x53EC8B55, kHostBuild1001}, {0x401000, 0x16197BE9, kHostBuild1002},
    {0x8245BC, 0x000094BF, 1011},           {0x8252FC, 0x000094BF, 1101},
    {0x82533C, 0x000094BF, 1111},           {0x858D51, 0x3539F633, 3200},
    {0x858C61, 0x3539F633, 3210},
};

// Bytes that are not there (beyond the image, or not readable) count as not matching.
bool HoldsValue(std::uint32_t address, std::uint32_t expected) {
    std::uint8_t bytes[4] = {};
    if (!injector::os().is_readable(address, sizeof bytes)) return false;
    injector::read_raw(address, bytes, sizeof bytes, true);
    const std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    return value == expected;
}

}  // namespace

std::int32_t ProbeHostVersionAt(std::uint32_t moduleBase) {
    for (const ProbeTest& test : kProbeTable) {
        if (HoldsValue(injector::translate_host_address_from(moduleBase, test.hostAddress),
                       test.expected)) {
            return test.versionId;
        }
    }
    return 0;
}

std::int32_t ProbeHostVersion() {
    return ProbeHostVersionAt(injector::host_module_base());
}

std::int32_t HostVersion() {
    static const std::int32_t version = ProbeHostVersion();
    return version;
}

}  // namespace plugin
