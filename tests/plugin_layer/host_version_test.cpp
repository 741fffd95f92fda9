/*
 * Checks that a host's build number is found by comparing four bytes at fixed addresses, and that
 * host addresses are moved to where the image really lies. The probe tests fill a FakeHostImage of
 * their own and pass its base in; a FakeOs counts the platform calls made. The last test reads the
 * process-wide kept version and base instead.
 */
#include "plugin/host_version.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fake_host_image.hpp"
#include "injector/host_address.hpp"
#include "process_host.hpp"
#include "tests/support/fake_os.hpp"

namespace {

constexpr std::uint32_t kImageSize = 0x460000;  // reaches past the last probe address

struct Put {
    std::uint32_t hostAddress;
    std::uint32_t value;
};

struct ProbeCase {
    const char* name;
    std::vector<Put> bytes;
    std::vector<std::uint32_t> noAccess;  // pages made unreadable after the bytes went in
    // 0 when no test matches.
    std::int32_t expected;
};

// Put32 stores the lowest byte first, so 0x53EC8B55 lies in memory as 55 8B EC 53.
constexpr std::uint32_t k1001 = 0x53EC8B55;
constexpr std::uint32_t k1002 = 0x16197BE9;
constexpr std::uint32_t kBf94 = 0x000094BF;
constexpr std::uint32_t k33F6 = 0x3539F633;

// Rows with several matches pin the order of the tests, which is not by address: 0x858D51 comes
// before 0x858C61. An address not listed is unreadable unless a listed one shares its page: in
// "1111", 0x8252FC reads as zero because 0x82533C is on the same page.
const ProbeCase kProbeCases[] = {
    {"1001 wins whatever else matches",
     {{0x401000, k1001}, {0x8245BC, kBf94}, {0x858D51, k33F6}},
     {},
     1001},
    {"1002", {{0x401000, k1002}, {0x8252FC, kBf94}}, {}, 1002},
    {"1011", {{0x401000, 0x90909090}, {0x8245BC, kBf94}, {0x8252FC, kBf94}}, {}, 1011},
    {"1101", {{0x8252FC, kBf94}, {0x82533C, kBf94}}, {}, 1101},
    {"1111", {{0x82533C, kBf94}}, {}, 1111},
    {"3200 ahead of 3210", {{0x858D51, k33F6}, {0x858C61, k33F6}}, {}, 3200},
    {"3210", {{0x858C61, k33F6}}, {}, 3210},
    {"right bytes at the wrong test", {{0x401000, kBf94}, {0x8245BC, k33F6}}, {}, 0},
    {"nothing readable at all", {}, {}, 0},
    {"everything there but nothing matching",
     {{0x401000, 0}, {0x8245BC, 0}, {0x8252FC, 0}, {0x82533C, 0}, {0x858D51, 0}, {0x858C61, 0}},
     {},
     0},
    {"unreadable earlier test is skipped",
     {{0x8245BC, kBf94}, {0x8252FC, kBf94}},
     {0x8245BC},
     1101},
    {"unreadable matching bytes do not count", {{0x401000, k1001}}, {0x401000}, 0},
};

TEST(ProbeHostVersion, RunsTheTableInOrderOnBytesAtTheTranslatedAddresses) {
    for (const ProbeCase& c : kProbeCases) {
        FakeHostImage image(kImageSize);
        // At the preferred base, a probe that ignored the base it was given would pass too.
        ASSERT_NE(image.base(), injector::host_preferred_base);
        for (const Put& put : c.bytes) image.Put32(put.hostAddress, put.value);
        // Only after all the bytes are in, since Put32 would fault on a page without access.
        for (std::uint32_t address : c.noAccess) image.Protect(address, PAGE_NOACCESS);
        EXPECT_EQ(plugin::ProbeHostVersionAt(image.base()), c.expected) << c.name;
    }
}

TEST(ProbeHostVersion, StopsAtFirstMatchAndPutsProtectionBack) {
    FakeHostImage image(kImageSize);
    image.Put32(0x401000, k1001);
    image.Protect(0x401000, PAGE_EXECUTE_READ);
    FakeOs os;

    EXPECT_EQ(plugin::ProbeHostVersionAt(image.base()), 1001);

    const auto at = reinterpret_cast<std::uintptr_t>(image.At(0x401000));
    // One lift and one restore: a second test at 0x401000, the one for 1002, would have added two
    // more calls.
    const std::vector<ProtectCall> expected = {{at, 4, injector::page_execute_readwrite, true},
                                               {at, 4, PAGE_EXECUTE_READ, true}};
    EXPECT_EQ(os.protectCalls, expected);
    EXPECT_EQ(image.Protection(0x401000), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

TEST(ProbeHostVersion, UnmatchedHostTakesEveryTestAndUnreadableOnesAreNotLifted) {
    FakeHostImage image(kImageSize);
    image.Put32(0x401000, 0);
    FakeOs os;

    EXPECT_EQ(plugin::ProbeHostVersionAt(image.base()), 0);
    // Seven tests at six addresses: 1001 and 1002 both read 0x401000, the only readable one here.
    EXPECT_EQ(os.readableQueries, 7);
    EXPECT_EQ(os.protectCalls.size(), 4u) << "only the two readable reads lift and restore";
}

TEST(ProbeHostVersion, ComparesBytesWhoseProtectionCannotBeChanged) {
    FakeHostImage image(kImageSize);
    image.Put32(0x401000, k1002);
    // The page is readable without a lift, so the value still counts. 1002 is the second test at
    // this address, hence two failed lifts.
    FakeOs os;
    os.failProtect = true;

    EXPECT_EQ(plugin::ProbeHostVersionAt(image.base()), 1002);
    EXPECT_EQ(os.protectCalls.size(), 2u) << "one failed lift per read, no restore";
}

TEST(TranslateHostAddress, MovesByTheDifferenceOfBases) {
    struct Case {
        std::uint32_t base, hostAddress, expected;
    };
    // For base 0x10000000: 0x53E981 - 0x400000 = 0x13E981, which added to the base gives
    // 0x1013E981.
    const Case cases[] = {
        {0x400000, 0x53E981, 0x53E981},
        {0x10000000, 0x53E981, 0x1013E981},
        {0x300000, 0x401000, 0x301000},
        {0xFFFF0000, 0x53E981, 0x0013E981 - 0x10000},  // wraps around
    };
    for (const Case& c : cases) {
        EXPECT_EQ(injector::translate_host_address_from(c.base, c.hostAddress), c.expected)
            << std::hex << c.base << " " << c.hostAddress;
    }
    EXPECT_EQ(injector::translate_host_address(0x53E981),
              injector::translate_host_address_from(injector::host_module_base(), 0x53E981));
}

TEST(HostVersion, ProbesOnceAndKeepsTheAnswer) {
    // The values are computed once per process, so the counts of that first time were taken during
    // static initialisation. One read is enough because the process image matches the very first
    // test.
    const process_host::FirstUse& use = process_host::RecordedFirstUse();
    EXPECT_EQ(use.version, process_host::kVersion);
    EXPECT_EQ(use.moduleBase, process_host::Image().base());
    EXPECT_EQ(use.moduleBaseQueries, 1);
    EXPECT_EQ(use.readableQueries, 1) << "three calls, one probe, one read";

    // Fresh counters: they stay at zero only if both answers come from the kept values.
    FakeOs os;
    EXPECT_EQ(plugin::HostVersion(), process_host::kVersion);
    EXPECT_EQ(injector::host_module_base(), process_host::Image().base());
    EXPECT_EQ(os.readableQueries, 0);
    EXPECT_EQ(os.moduleBaseQueries, 0);
}

}  // namespace
