#include "injector/scoped_basic.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include "code_buffer.hpp"
#include "tests/support/fake_os.hpp"

namespace {

constexpr std::size_t kSite = 0x40;

// A code page holding 11 22 33 44 55 at kSite, read-only like real code.
class ScopedCallTest : public ::testing::Test {
  protected:
    ScopedCallTest() {
        buffer.write(kSite, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
        buffer.protect(PAGE_EXECUTE_READ);
    }

    void Scribble(std::uint8_t value) {
        buffer.protect(PAGE_EXECUTE_READWRITE);
        for (int i = 0; i < 6; ++i) buffer.data(kSite)[i] = value;
        buffer.protect(PAGE_EXECUTE_READ);
    }
    bool HoldsOriginal() const {
        const std::uint8_t* p = buffer.data(kSite);
        return p[0] == 0x11 && p[1] == 0x22 && p[2] == 0x33 && p[3] == 0x44 && p[4] == 0x55;
    }

    std::uintptr_t site() const { return buffer.address(kSite); }

    CodeBuffer buffer;
};

TEST_F(ScopedCallTest, UndoWritesCapturedBytesBackOnce) {
    injector::scoped_call guard;
    guard.capture(site(), 5, true);
    Scribble(0xAA);

    guard.undo();
    EXPECT_TRUE(HoldsOriginal());
    EXPECT_EQ(buffer.data(kSite)[5], 0xAA) << "wrote past the captured size";
    EXPECT_EQ(buffer.protection(kSite), static_cast<DWORD>(PAGE_EXECUTE_READ));

    Scribble(0xBB);
    guard.undo();
    EXPECT_EQ(buffer.data(kSite)[0], 0xBB) << "second undo wrote again";
}

TEST_F(ScopedCallTest, UndoOnFreshGuardTouchesNothing) {
    injector::scoped_call guard;
    FakeOs os;
    guard.undo();
    EXPECT_TRUE(HoldsOriginal());
    EXPECT_TRUE(os.protectCalls.empty());
    EXPECT_TRUE(os.flushCalls.empty());
}

TEST_F(ScopedCallTest, SecondCaptureWritesFirstBackBeforeSaving) {
    injector::scoped_call guard;
    guard.capture(site(), 5, true);
    Scribble(0xAA);
    guard.capture(site(), 5, true);
    EXPECT_TRUE(HoldsOriginal());

    Scribble(0xBB);
    guard.undo();
    EXPECT_TRUE(HoldsOriginal()) << "second capture saved the scribbled bytes";
}

TEST_F(ScopedCallTest, DestructionWritesBackExactlyOnce) {
    FakeOs os;
    {
        injector::scoped_call guard;
        guard.capture(site(), 5, true);
        Scribble(0xAA);
        os.protectCalls.clear();
    }
    EXPECT_TRUE(HoldsOriginal());
    const std::vector<FlushCall> flushes = {{site(), 5}};
    EXPECT_EQ(os.flushCalls, flushes);
    EXPECT_EQ(os.protectCalls.size(), 2u) << "one lift and one restore of the five bytes";
}

TEST_F(ScopedCallTest, DestructionAfterUndoWritesNothing) {
    FakeOs os;
    {
        injector::scoped_call guard;
        guard.capture(site(), 5, true);
        guard.undo();
        os.flushCalls.clear();
        Scribble(0xAA);
    }
    EXPECT_TRUE(os.flushCalls.empty());
    EXPECT_EQ(buffer.data(kSite)[0], 0xAA);
}

TEST_F(ScopedCallTest, EmptyCaptureMakesNoPlatformCall) {
    FakeOs os;
    injector::scoped_call guard;
    guard.capture(site(), 0, true);
    guard.undo();
    EXPECT_TRUE(os.protectCalls.empty());
    EXPECT_TRUE(os.flushCalls.empty());
    EXPECT_TRUE(HoldsOriginal());
}

TEST(ScopedBasic, WithoutUnprotectNeverChangesProtection) {
    CodeBuffer buffer;  // writable: no lift needed
    buffer.write(0, {1, 2, 3});
    FakeOs os;
    {
        injector::scoped_basic<3> guard;
        guard.capture(buffer.address(), 3, false);
        buffer.write(0, {9, 9, 9});
    }
    EXPECT_EQ(buffer.data()[0], 1);
    EXPECT_EQ(buffer.data()[2], 3);
    EXPECT_TRUE(os.protectCalls.empty());
}

TEST_F(ScopedCallTest, FailedLiftStillCapturesAndWritesBack) {
    buffer.protect(PAGE_EXECUTE_READWRITE);  // writable, so the write-back works unlifted
    FakeOs os;
    os.failProtect = true;
    {
        injector::scoped_call guard;
        guard.capture(site(), 5, true);
        buffer.write(kSite, {0, 0, 0, 0, 0});
    }
    EXPECT_TRUE(HoldsOriginal());
    for (const ProtectCall& call : os.protectCalls) {
        EXPECT_EQ(call.protection, injector::page_execute_readwrite) << "restore after failed lift";
    }
    EXPECT_EQ(os.protectCalls.size(), 2u);
}

// At exit the code may refuse the write-back: it is skipped, and the bytes stay held so that
// a later undo, once the page allows it, still writes them.
TEST_F(ScopedCallTest, RefusedWriteBackIsSkippedAndTheBytesStayHeld) {
    injector::scoped_call guard;
    guard.capture(site(), 5, true);
    Scribble(0xAA);
    {
        FakeOs os;
        os.failProtect = true;
        guard.undo();
        EXPECT_EQ(buffer.data(kSite)[0], 0xAA);
        EXPECT_TRUE(guard.is_holding());
        EXPECT_TRUE(os.flushCalls.empty());
    }
    guard.undo();
    EXPECT_TRUE(HoldsOriginal());
    EXPECT_FALSE(guard.is_holding());
}

TEST_F(ScopedCallTest, DestructionWithRefusedWriteBackTouchesNothing) {
    FakeOs os;
    {
        injector::scoped_call guard;
        guard.capture(site(), 5, true);
        Scribble(0xAA);
        os.failProtect = true;
    }
    EXPECT_EQ(buffer.data(kSite)[0], 0xAA);
    EXPECT_TRUE(os.flushCalls.empty());
}

}  // namespace
