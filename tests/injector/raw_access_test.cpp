#include "injector/raw_access.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <vector>

#include "code_buffer.hpp"
#include "tests/support/fake_os.hpp"

namespace {

using injector::page_execute_readwrite;

constexpr std::size_t kSite = 0x100;
constexpr std::size_t kSlot = 0x200;

struct BranchCase {
    const char* name;
    // Writes the instruction at kSite of the buffer; returns the expected destination.
    std::function<std::uintptr_t(CodeBuffer&)> setUp;
};

std::uintptr_t SiteOf(const CodeBuffer& buffer) {
    return buffer.address(kSite);
}

const BranchCase kBranchCases[] = {
    {"call with zero displacement",
     [](CodeBuffer& b) {
         b.write(kSite, {0xE8, 0, 0, 0, 0});
         return SiteOf(b) + 5;
     }},
    {"jump back onto itself",
     [](CodeBuffer& b) {
         b.write(kSite, {0xE9, 0xFB, 0xFF, 0xFF, 0xFF});
         return SiteOf(b);
     }},
    {"call wrapping past the top of the address space",
     [](CodeBuffer& b) {
         b.write(kSite, {0xE8});
         b.write32(kSite + 1, 0xFFFFFFFFu - static_cast<std::uint32_t>(SiteOf(b)));
         return std::uintptr_t{4};
     }},
    {"call through pointer",
     [](CodeBuffer& b) {
         b.write(kSite, {0xFF, 0x15});
         b.write32(kSite + 2, static_cast<std::uint32_t>(b.address(kSlot)));
         b.write32(kSlot, 0x12345678);
         return std::uintptr_t{0x12345678};
     }},
    {"jump through pointer",
     [](CodeBuffer& b) {
         b.write(kSite, {0xFF, 0x25});
         b.write32(kSite + 2, static_cast<std::uint32_t>(b.address(kSlot)));
         b.write32(kSlot, 0x0BADF00D);
         return std::uintptr_t{0x0BADF00D};
     }},
    {"other FF form",
     [](CodeBuffer& b) {
         b.write(kSite, {0xFF, 0x10, 0, 0, 0, 0});
         return std::uintptr_t{0};
     }},
    {"no branch",
     [](CodeBuffer& b) {
         b.write(kSite, {0x90, 0xE8, 0, 0, 0, 0});
         return std::uintptr_t{0};
     }},
};

TEST(BranchTarget, DecodesEachForm) {
    for (const BranchCase& c : kBranchCases) {
        CodeBuffer buffer;
        const std::uintptr_t expected = c.setUp(buffer);
        EXPECT_EQ(injector::branch_target(SiteOf(buffer)), expected) << c.name;
    }
}

TEST(BranchTarget, ReadsThePointerSlotWithoutTouchingItsProtection) {
    CodeBuffer buffer;
    buffer.write(kSite, {0xFF, 0x15});
    buffer.write32(kSite + 2, static_cast<std::uint32_t>(buffer.address(kSlot)));
    buffer.write32(kSlot, 0x12345678);
    buffer.protect(PAGE_EXECUTE_READ);
    FakeOs os;

    EXPECT_EQ(injector::branch_target(SiteOf(buffer)), 0x12345678u);

    const std::uintptr_t a = SiteOf(buffer);
    const std::vector<ProtectCall> expected = {
        {a, 1, page_execute_readwrite, true},     {a, 1, PAGE_EXECUTE_READ, true},
        {a + 1, 1, page_execute_readwrite, true}, {a + 1, 1, PAGE_EXECUTE_READ, true},
        {a + 2, 4, page_execute_readwrite, true}, {a + 2, 4, PAGE_EXECUTE_READ, true},
    };
    EXPECT_EQ(os.protectCalls, expected);
}

struct WriteCallCase {
    const char* name;
    std::vector<std::uint8_t> before;
    bool oldIsRelative;  // the old instruction's destination is the site + 5
};

TEST(WriteCall, WritesRelativeCallAndReturnsOldDestination) {
    const WriteCallCase cases[] = {
        {"over a call", {0xE8, 0, 0, 0, 0}, true},
        {"over a jump", {0xE9, 0, 0, 0, 0}, true},
        {"over other code", {0x90, 0x90, 0x90, 0x90, 0x90}, false},
    };
    for (const WriteCallCase& c : cases) {
        CodeBuffer buffer;
        std::memcpy(buffer.data(kSite), c.before.data(), c.before.size());
        buffer.write(kSite + 5, {0xCC});
        const std::uintptr_t site = SiteOf(buffer);
        const std::uintptr_t destination = buffer.address(0x10);  // behind the site

        const std::uintptr_t old = injector::write_call(site, destination);

        EXPECT_EQ(old, c.oldIsRelative ? site + 5 : 0u) << c.name;
        EXPECT_EQ(buffer.data(kSite)[0], 0xE8) << c.name;
        EXPECT_EQ(buffer.read32(kSite + 1), static_cast<std::uint32_t>(destination - (site + 5)))
            << c.name;
        EXPECT_EQ(buffer.data(kSite)[5], 0xCC) << c.name << ": wrote past five bytes";
        EXPECT_EQ(injector::branch_target(site), destination) << c.name;
    }
}

TEST(WriteCall, LiftsEachStoreSeparatelyFlushesAndPutsProtectionBack) {
    CodeBuffer buffer;
    buffer.write(kSite, {0x90, 0x90, 0x90, 0x90, 0x90});
    buffer.protect(PAGE_EXECUTE_READ);  // a write without a lift would fault
    const std::uintptr_t a = SiteOf(buffer);
    FakeOs os;

    EXPECT_EQ(injector::write_call(a, a + 0x40), 0u);  // over NOPs: no old destination

    const std::vector<ProtectCall> expected = {
        {a, 1, page_execute_readwrite, true},     {a, 1, PAGE_EXECUTE_READ, true},
        {a, 1, page_execute_readwrite, true},     {a, 1, PAGE_EXECUTE_READ, true},
        {a + 1, 4, page_execute_readwrite, true}, {a + 1, 4, PAGE_EXECUTE_READ, true},
    };
    EXPECT_EQ(os.protectCalls, expected);
    const std::vector<FlushCall> flushes = {{a, 1}, {a + 1, 4}};
    EXPECT_EQ(os.flushCalls, flushes);
    EXPECT_EQ(buffer.protection(kSite), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(buffer.data(kSite)[0], 0xE8);
}

// Over a CALL the opcode byte is there already: it is read, not lifted and written again; only
// the displacement is stored, with one lift, restore and flush.
TEST(WriteCall, OverACallStoresOnlyTheDisplacement) {
    CodeBuffer buffer;
    buffer.write(kSite, {0xE8, 0, 0, 0, 0});
    buffer.protect(PAGE_EXECUTE_READ);
    const std::uintptr_t a = SiteOf(buffer);
    FakeOs os;

    EXPECT_EQ(injector::write_call(a, a + 0x40), a + 5);

    const std::vector<ProtectCall> expected = {
        {a, 1, page_execute_readwrite, true},     {a, 1, PAGE_EXECUTE_READ, true},
        {a + 1, 4, page_execute_readwrite, true}, {a + 1, 4, PAGE_EXECUTE_READ, true},
        {a + 1, 4, page_execute_readwrite, true}, {a + 1, 4, PAGE_EXECUTE_READ, true},
    };
    EXPECT_EQ(os.protectCalls, expected);
    const std::vector<FlushCall> flushes = {{a + 1, 4}};
    EXPECT_EQ(os.flushCalls, flushes);
    EXPECT_EQ(buffer.data(kSite)[0], 0xE8);
    EXPECT_EQ(buffer.read32(kSite + 1), 0x40u - 5);
    EXPECT_EQ(buffer.protection(kSite), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

TEST(ReadRaw, LiftsOnlyWhenAskedAndOnlyTheBytesRead) {
    CodeBuffer buffer;
    buffer.write(kSite, {1, 2, 3, 4});
    buffer.protect(PAGE_EXECUTE_READ);
    const std::uintptr_t a = SiteOf(buffer);
    std::uint8_t out[4] = {};

    {
        FakeOs os;
        injector::read_raw(a, out, 4, false);
        injector::read_raw(a, out, 0, true);
        EXPECT_TRUE(os.protectCalls.empty());
    }
    FakeOs os;
    injector::read_raw(a + 1, out, 3, true);
    const std::vector<ProtectCall> expected = {{a + 1, 3, page_execute_readwrite, true},
                                               {a + 1, 3, PAGE_EXECUTE_READ, true}};
    EXPECT_EQ(os.protectCalls, expected);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[2], 4);
    EXPECT_TRUE(os.flushCalls.empty());
}

TEST(ReadRaw, FailedLiftStillReadsAndRestoresNothing) {
    CodeBuffer buffer;
    buffer.write(kSite, {0x55, 0x8B, 0xEC, 0x53});
    FakeOs os;
    os.failProtect = true;
    std::uint32_t value = 0;

    injector::read_raw(SiteOf(buffer), &value, 4, true);

    EXPECT_EQ(value, 0x53EC8B55u);
    ASSERT_EQ(os.protectCalls.size(), 1u);
    EXPECT_FALSE(os.protectCalls[0].succeeded);
}

// Memory whose protection the real platform refuses to lift: a read-only view of a section
// cannot become writable. Its bytes are set through a second, writable view.
class ReadOnlyView {
  public:
    ReadOnlyView()
        : section_(
              CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr)),
          writable_(static_cast<std::uint8_t*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, 0))),
          readOnly_(static_cast<std::uint8_t*>(MapViewOfFile(section_, FILE_MAP_READ, 0, 0, 0))) {}
    ~ReadOnlyView() {
        if (readOnly_ != nullptr) UnmapViewOfFile(readOnly_);
        if (writable_ != nullptr) UnmapViewOfFile(writable_);
        if (section_ != nullptr) CloseHandle(section_);
    }
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;

    bool valid() const { return writable_ != nullptr && readOnly_ != nullptr; }
    std::uint8_t* bytes() const { return writable_; }
    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(readOnly_); }

  private:
    HANDLE section_;
    std::uint8_t* writable_;
    std::uint8_t* readOnly_;
};

TEST(ReadRaw, ReadsReadOnlyViewWhoseProtectionCannotBeLifted) {
    ReadOnlyView view;
    ASSERT_TRUE(view.valid());
    const std::uint8_t jump[] = {0xE9, 0x7B, 0x19, 0x16};
    std::memcpy(view.bytes(), jump, sizeof jump);

    FakeOs os;
    std::uint32_t value = 0;
    injector::read_raw(view.address(), &value, 4, true);
    EXPECT_EQ(value, 0x16197BE9u);
    ASSERT_EQ(os.protectCalls.size(), 1u) << "a restore followed a failed lift";
    EXPECT_FALSE(os.protectCalls[0].succeeded);
}

struct RefusedWriteCase {
    const char* name;
    DWORD protection;
    bool failProtect;
    bool written;
};

// A write goes ahead when the lift worked or the bytes are writable anyway; otherwise it
// writes nothing, where the old code faulted.
TEST(WriteRaw, WritesOnlyWhereTheBytesAreWritable) {
    const RefusedWriteCase cases[] = {
        {"lift works on read-only code", PAGE_EXECUTE_READ, false, true},
        {"lift refused on read-only code", PAGE_EXECUTE_READ, true, false},
        {"lift refused on read-only data", PAGE_READONLY, true, false},
        {"lift refused on writable code", PAGE_EXECUTE_READWRITE, true, true},
    };
    for (const RefusedWriteCase& c : cases) {
        CodeBuffer buffer;
        buffer.write(kSite, {1, 2, 3, 4});
        buffer.protect(c.protection);
        FakeOs os;
        os.failProtect = c.failProtect;
        const std::uint8_t bytes[4] = {9, 9, 9, 9};

        EXPECT_EQ(injector::write_raw(SiteOf(buffer), bytes, 4, true), c.written) << c.name;

        EXPECT_EQ(buffer.data(kSite)[0], c.written ? 9 : 1) << c.name;
        EXPECT_EQ(os.flushCalls.size(), c.written ? 1u : 0u) << c.name;
        EXPECT_EQ(buffer.protection(kSite), c.protection) << c.name;
    }
}

// A CALL that could not be written is not reported as written: write_call gives 0, not the
// old destination, and the site keeps its bytes.
TEST(WriteCall, RefusedProtectionWritesNothingAndReportsZero) {
    CodeBuffer buffer;
    buffer.write(kSite, {0xE8, 0, 0, 0, 0});
    buffer.protect(PAGE_EXECUTE_READ);
    const std::uintptr_t site = SiteOf(buffer);
    FakeOs os;
    os.failProtect = true;

    EXPECT_FALSE(injector::store_call(site, site + 0x40));
    EXPECT_EQ(injector::write_call(site, site + 0x40), 0u);

    EXPECT_EQ(buffer.read32(kSite + 1), 0u);
    EXPECT_TRUE(os.flushCalls.empty());
}

// The real platform refusing the lift: a read-only view of a section cannot become writable,
// so a write there would fault.
TEST(WriteRaw, LeavesReadOnlyViewWhoseProtectionCannotBeLiftedAlone) {
    ReadOnlyView view;
    ASSERT_TRUE(view.valid());
    view.bytes()[0] = 0xE8;

    EXPECT_FALSE(injector::store_call(view.address(), view.address() + 0x100));
    EXPECT_EQ(view.bytes()[0], 0xE8);
    EXPECT_EQ(view.bytes()[1], 0);
    // The old CALL leads to the view + 5, but nothing was written: 0, not that destination.
    EXPECT_EQ(injector::write_call(view.address(), view.address() + 0x100), 0u);
    EXPECT_EQ(view.bytes()[1], 0);
}

TEST(IndirectBranch, LayoutIsOpcodeModrmThenSlotAddress) {
    const std::uint8_t bytes[6] = {0xFF, 0x25, 0x78, 0x56, 0x34, 0x12};
    injector::indirect_branch branch{};
    std::memcpy(&branch, bytes, sizeof branch);
    EXPECT_EQ(branch.opcode, injector::indirect_branch::opcode_value);
    EXPECT_EQ(branch.modrm, injector::indirect_branch::jump_modrm);
    EXPECT_EQ(branch.slot, 0x12345678u);
}

TEST(RelativeCall, LayoutIsOpcodeThenDisplacement) {
    const std::uint8_t bytes[5] = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};
    injector::relative_call call{};
    std::memcpy(&call, bytes, sizeof call);
    EXPECT_EQ(call.opcode, injector::relative_call::opcode_value);
    EXPECT_EQ(call.displacement, -5);
    EXPECT_EQ(injector::relative_destination(0x1000, call.displacement), 0x1000u);
}

}  // namespace
