/*
 * Plants in the simulated host's memory the few code bytes that tell one build from another. One
 * table drives both the writing and the check for known ids, so an id missing from it writes
 * nothing.
 */
#include "simhost/build_signature.hpp"

#include <cstring>

namespace simhost {
namespace {

struct Signature {
    std::int32_t build;
    std::uint32_t hostAddress;
    std::uint8_t bytes[4];
};

// The bytes stand in memory order: 55 8B EC 53 reads as 0x53EC8B55 when taken as one little-endian
// value.
constexpr Signature kSignatures[] = {
    {1001, 0x401000, {0x55, 0x8B, 0xEC, 0x53}}, {1002, 0x401000, {0xE9, 0x7B, 0x19, 0x16}},
    {1011, 0x8245BC, {0xBF, 0x94, 0x00, 0x00}}, {1101, 0x8252FC, {0xBF, 0x94, 0x00, 0x00}},
    {1111, 0x82533C, {0xBF, 0x94, 0x00, 0x00}}, {3200, 0x858D51, {0x33, 0xF6, 0x39, 0x35}},
    {3210, 0x858C61, {0x33, 0xF6, 0x39, 0x35}},
};

}  // namespace

bool IsKnownBuild(std::int32_t build) {
    if (build == 0) return true;
    for (const auto& signature : kSignatures) {
        if (signature.build == build) return true;
    }
    return false;
}

void WriteBuildSignature(const HostSpace& space, std::int32_t build) {
    for (const auto& signature : kSignatures) {
        if (signature.build != build) continue;
        HostSpace::WriteCode(space.Translated(signature.hostAddress), signature.bytes,
                             sizeof signature.bytes);
    }
}

}  // namespace simhost
