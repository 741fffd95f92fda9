#include "injector/function_hooker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "host_site.hpp"
#include "tests/support/allocation_counter.hpp"
#include "tests/support/fake_os.hpp"

using support::AllocationCount;

namespace {

// Each test gets its own manager by giving its hooker type a default address of its own.
template <std::uint32_t Tag>
using Hooker = injector::function_hooker<injector::scoped_call, Tag, void*()>;

void* const kCalleeResult = reinterpret_cast<void*>(0x1234);
int gCalleeCalls = 0;
std::string gTrace;

void* Callee() {
    ++gCalleeCalls;
    gTrace += "callee;";
    return kCalleeResult;
}

void* OtherCallee() {
    gTrace += "other;";
    return reinterpret_cast<void*>(0x5678);
}

template <class H>
typename H::hook_functor Tracing(const char* name) {
    return [name](typename H::next_call next) {
        gTrace += name;
        gTrace += ";";
        return next();
    };
}

class FunctionHookerTest : public ::testing::Test {
  protected:
    FunctionHookerTest() : site(Callee), original(site.bytes()) {
        gCalleeCalls = 0;
        gTrace.clear();
    }

    template <class H>
    bool SiteCallsTrampoline() const {
        return site.bytes()[0] == 0xE8 &&
               injector::branch_target(site.address()) ==
                   reinterpret_cast<std::uintptr_t>(&H::manager_type::call_hooks);
    }

    HostSite site;
    const std::array<std::uint8_t, 5> original;
};

TEST_F(FunctionHookerTest, HookRunsAroundCalleeAndHostGetsItsResult) {
    using H = Hooker<0x7001>;
    H hooker(site.hostAddress());
    hooker.attach([](H::next_call next) {
        gTrace += "hook;";
        return static_cast<char*>(next()) + 1;
    });

    EXPECT_TRUE(SiteCallsTrampoline<H>());
    EXPECT_TRUE(hooker.is_attached());
    EXPECT_TRUE(hooker.is_hooking());
    EXPECT_EQ(site.Run(), static_cast<char*>(kCalleeResult) + 1);
    EXPECT_EQ(gTrace, "hook;callee;");
}

TEST_F(FunctionHookerTest, HookThatSkipsNextCallSkipsTheCallee) {
    using H = Hooker<0x7002>;
    H hooker(site.hostAddress());
    hooker.attach([](H::next_call) { return reinterpret_cast<void*>(7); });

    EXPECT_EQ(site.Run(), reinterpret_cast<void*>(7));
    EXPECT_EQ(gCalleeCalls, 0);
}

TEST_F(FunctionHookerTest, LastAttachedRunsOutermost) {
    using H = Hooker<0x7003>;
    H a(site.hostAddress());
    H b(site.hostAddress());
    a.attach([](H::next_call next) {
        gTrace += "A;";
        next();
        return reinterpret_cast<void*>(0xA);
    });
    b.attach([](H::next_call next) {
        gTrace += "B;";
        next();
        next();  // every call runs the whole inner chain again
        return reinterpret_cast<void*>(0xB);
    });

    EXPECT_EQ(site.Run(), reinterpret_cast<void*>(0xB));
    EXPECT_EQ(gTrace, "B;A;callee;A;callee;");
}

TEST_F(FunctionHookerTest, AttachingAgainReplacesFunctorInPlace) {
    using H = Hooker<0x7004>;
    H a(site.hostAddress());
    H b(site.hostAddress());
    a.attach(Tracing<H>("A"));
    b.attach(Tracing<H>("B"));
    a.attach(Tracing<H>("A2"));

    site.Run();
    EXPECT_EQ(gTrace, "B;A2;callee;");
}

TEST_F(FunctionHookerTest, CopyTakesHookOverAndMovesItToTheEnd) {
    using H = Hooker<0x7005>;
    H b(site.hostAddress());
    {
        H a(site.hostAddress());
        a.attach(Tracing<H>("A"));
        b.attach(Tracing<H>("B"));
        H copy(a);
        EXPECT_FALSE(a.is_hooking());
        EXPECT_TRUE(copy.is_hooking());
        EXPECT_TRUE(copy.is_attached());

        site.Run();
        EXPECT_EQ(gTrace, "A;B;callee;");

        gTrace.clear();
        {
            H source(site.hostAddress());
            source.attach(Tracing<H>("S"));
            H taken(source);
        }  // taken goes first, with the hook; then source, owning nothing
        site.Run();
        EXPECT_EQ(gTrace, "A;B;callee;");
    }  // copy detaches A; a itself owns nothing
    gTrace.clear();
    EXPECT_TRUE(SiteCallsTrampoline<H>());
    site.Run();
    EXPECT_EQ(gTrace, "B;callee;");
}

TEST_F(FunctionHookerTest, SourceDestroyedFirstLeavesCopysHookRunning) {
    using H = Hooker<0x7006>;
    std::optional<H> source(std::in_place, site.hostAddress());
    source->attach(Tracing<H>("A"));
    H copy(*source);
    source.reset();

    EXPECT_TRUE(SiteCallsTrampoline<H>());
    site.Run();
    EXPECT_EQ(gTrace, "A;callee;");
}

TEST_F(FunctionHookerTest, CopyOfHookerWithoutHookOwnsNone) {
    using H = Hooker<0x7007>;
    H hooked(site.hostAddress());
    hooked.attach(Tracing<H>("A"));
    {
        H idle(site.hostAddress());
        H copy(idle);
        EXPECT_FALSE(copy.is_hooking());
    }
    EXPECT_TRUE(hooked.is_hooking());
    site.Run();
    EXPECT_EQ(gTrace, "A;callee;");
}

TEST_F(FunctionHookerTest, DetachingLastHookRestoresSiteAndReattachPatchesAgain) {
    using H = Hooker<0x7008>;
    H a(site.hostAddress());
    H b(site.hostAddress());
    a.attach(Tracing<H>("A"));
    b.attach(Tracing<H>("B"));

    a.undo();
    EXPECT_FALSE(a.is_attached());
    EXPECT_TRUE(SiteCallsTrampoline<H>());
    b.undo();
    EXPECT_EQ(site.bytes(), original);
    a.undo();  // owns nothing: harmless
    EXPECT_EQ(site.bytes(), original);

    // With no hook left, the trampoline is the original callee.
    EXPECT_EQ(H::manager_type::call_hooks(), kCalleeResult);

    // The site changed meanwhile: the re-attach must save and follow the new bytes.
    site.PointAt(OtherCallee);
    const auto changed = site.bytes();
    gTrace.clear();
    a.attach(Tracing<H>("A"));
    EXPECT_TRUE(SiteCallsTrampoline<H>());
    EXPECT_EQ(site.Run(), reinterpret_cast<void*>(0x5678));
    EXPECT_EQ(gTrace, "A;other;");
    a.undo();
    EXPECT_EQ(site.bytes(), changed);
}

TEST_F(FunctionHookerTest, SiteWithoutRelativeCallIsLeftAlone) {
    using H = Hooker<0x7009>;
    site.Fill(0x90);
    const auto before = site.bytes();
    H hooker(site.hostAddress());
    hooker.attach(Tracing<H>("A"));

    EXPECT_EQ(site.bytes(), before);
    EXPECT_FALSE(hooker.is_hooking());
    hooker.undo();
    EXPECT_EQ(site.bytes(), before);

    // A real CALL there later is patched by the next attach.
    site.PointAt(Callee);
    hooker.attach(Tracing<H>("A"));
    EXPECT_TRUE(hooker.is_hooking());
}

TEST_F(FunctionHookerTest, EmptyFunctorIsRefused) {
    using H = Hooker<0x700A>;
    H hooker(site.hostAddress());
    hooker.attach(H::hook_functor{});
    EXPECT_FALSE(hooker.is_attached());
    EXPECT_FALSE(hooker.is_hooking());
    EXPECT_EQ(site.bytes(), original);
}

TEST_F(FunctionHookerTest, HookerDestructionRestoresSite) {
    using H = Hooker<0x700B>;
    {
        H hooker(site.hostAddress());
        hooker.attach(Tracing<H>("A"));
        EXPECT_TRUE(SiteCallsTrampoline<H>());
    }
    EXPECT_EQ(site.bytes(), original);
}

TEST_F(FunctionHookerTest, ManagerDestructionWritesSavedBytesBackOnce) {
    using H = Hooker<0x700C>;
    H key(site.hostAddress());
    FakeOs os;
    {
        H::manager_type manager;
        manager.attach_hook(&key, Tracing<H>("A"), site.address() + 0x100);
        EXPECT_NE(site.bytes(), original);
        os.flushCalls.clear();
    }
    EXPECT_EQ(site.bytes(), original);
    const std::vector<FlushCall> once = {{site.address(), 5}};
    EXPECT_EQ(os.flushCalls, once);
}

TEST_F(FunctionHookerTest, RetainedCopyKeepsHookAfterLocalHookerGoes) {
    using H = Hooker<0x700D>;
    {
        H local(site.hostAddress());
        local.attach(Tracing<H>("A"));
        H& kept = local.retain();
        EXPECT_TRUE(kept.is_hooking());
        EXPECT_EQ(&H::retained_hookers().back(), &kept);
    }
    site.Run();
    EXPECT_EQ(gTrace, "A;callee;");

    // The site buffer goes with this test: restore it now, not at exit.
    H::retained_hookers().back().undo();
    EXPECT_EQ(site.bytes(), original);
}

TEST_F(FunctionHookerTest, PassWithOneHookAllocatesNothing) {
    using H = Hooker<0x700E>;
    int hookCalls = 0;
    H hooker(site.hostAddress());
    // Too big to live inside the function object: a copy of it would allocate.
    const std::array<void*, 4> ballast{};
    hooker.attach([&hookCalls, ballast](H::next_call next) {
        hookCalls += ballast[0] == nullptr ? 1 : 0;
        return next();
    });
    site.Run();  // first-use work, if any, happens here

    const int before = AllocationCount();
    void* result = site.Run();
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(result, kCalleeResult);
    EXPECT_EQ(hookCalls, 2);
}

// A throwing hook: the host still gets the callee's result, the callee running exactly once.
template <std::uint32_t Tag>
void ExpectContained(const HostSite& site, bool throwAfterNext, bool withInnerHook) {
    using H = Hooker<Tag>;
    H inner(site.hostAddress());
    H outer(site.hostAddress());
    if (withInnerHook) inner.attach(Tracing<H>("inner"));
    outer.attach([throwAfterNext](typename H::next_call next) -> void* {
        if (throwAfterNext) next();
        throw std::runtime_error("hook failed");
    });
    gCalleeCalls = 0;

    EXPECT_EQ(site.Run(), kCalleeResult);
    EXPECT_EQ(gCalleeCalls, 1);
}

TEST_F(FunctionHookerTest, ExceptionFromHookNeverReachesHost) {
    ExpectContained<0x7101>(site, false, false);
    ExpectContained<0x7102>(site, true, false);
    ExpectContained<0x7103>(site, false, true);
    ExpectContained<0x7104>(site, true, true);
    EXPECT_EQ(site.bytes(), original);
}

}  // namespace
