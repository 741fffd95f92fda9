#pragma once

#include <cstdint>

#include "fake_host_image.hpp"

// The host this test process pretends to be: build 1001, loaded away from the preferred
// base, holding a real CALL; RET stub at each of the call sites below. It is put in place
// before anything asks for the host module base or version, so those kept values are its.
namespace process_host {

constexpr std::int32_t kVersion = 1001;
// Call sites of the process host; each calls Callee.
constexpr std::uint32_t kTickSite = 0x53E981;
constexpr std::uint32_t kSiteA = 0x500000;
constexpr std::uint32_t kSiteB = 0x500010;
constexpr std::uint32_t kSiteOnOwnPage = 0x501000;  // its page's protection is the test's

void* const kCalleeResult = reinterpret_cast<void*>(0x4321);
extern int calleeCalls;

FakeHostImage& Image();
// Runs the stub at a call site, as the host's thread passing through it.
void* RunSite(std::uint32_t hostAddress);

// What the platform was asked while the kept values were first computed.
struct FirstUse {
    std::int32_t version;
    std::uint32_t moduleBase;
    int moduleBaseQueries;
    int readableQueries;
};
const FirstUse& RecordedFirstUse();

}  // namespace process_host
