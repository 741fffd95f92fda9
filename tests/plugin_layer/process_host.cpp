#include "process_host.hpp"

#include "injector/host_address.hpp"
#include "plugin/host_version.hpp"
#include "tests/support/fake_os.hpp"

namespace process_host {

int calleeCalls = 0;

namespace {

void* Callee() {
    ++calleeCalls;
    return kCalleeResult;
}

void PutCallStub(FakeHostImage& image, std::uint32_t site) {
    std::uint8_t* p = image.At(site);
    const auto callee = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&Callee));
    const std::uint32_t displacement =
        callee - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p) + 5);
    p[0] = 0xE8;
    for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<std::uint8_t>(displacement >> (8 * i));
    p[5] = 0xC3;
}

struct ProcessImage : FakeHostImage {
    ProcessImage() : FakeHostImage(0x140000) {
        Commit(0x400000, 0x140000);
        Put32(0x401000, 0x53EC8B55);  // 55 8B EC 53: build 1001
        for (std::uint32_t site : {kTickSite, kSiteA, kSiteB, kSiteOnOwnPage})
            PutCallStub(*this, site);
    }
};

FirstUse FirstUseOfKeptValues() {
    FakeOs os;
    os.moduleBase = Image().base();
    FirstUse use{};
    for (int i = 0; i < 3; ++i) use.moduleBase = injector::host_module_base();
    for (int i = 0; i < 3; ++i) use.version = plugin::HostVersion();
    use.moduleBaseQueries = os.moduleBaseQueries;
    use.readableQueries = os.readableQueries;
    return use;
}

// Static initialisation of this file: before any test can ask for the kept values.
const FirstUse firstUse = FirstUseOfKeptValues();

}  // namespace

FakeHostImage& Image() {
    // Created before the kept values and so destroyed after the kept hookers, which write
    // their saved bytes back into it at exit.
    static ProcessImage image;
    return image;
}

void* RunSite(std::uint32_t hostAddress) {
    return reinterpret_cast<void* (*)()>(Image().At(hostAddress))();
}

const FirstUse& RecordedFirstUse() {
    return firstUse;
}

}  // namespace process_host
