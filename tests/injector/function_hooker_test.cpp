#include "injector/function_hooker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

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

// Overwrites the stack below the caller's frame, where a finished pass had its locals.
void ScribbleStack() {
    volatile char stack[4096];
    for (volatile char& c : stack) c = 0x5A;
}
void (*volatile scribbleStack)() = ScribbleStack;  // called through a pointer: never inlined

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
        EXPECT_EQ(manager.attach_hook(&key, Tracing<H>("A"), site.address() + 0x100),
                  injector::attach_outcome::attached);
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

    const auto before = AllocationCount();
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

using injector::attach_outcome;

struct RefusedAttachCase {
    const char* name;
    bool nops;         // the site holds no CALL
    DWORD protection;  // of the site's page while attaching
    bool failProtect;  // the platform refuses to lift it
    attach_outcome expected;
};

// Every way an attach can be refused leaves the site, the hook list and the hooker as they
// were: the host keeps calling its own callee.
TEST_F(FunctionHookerTest, RefusedAttachLeavesEverythingAsItWas) {
    using H = Hooker<0x7201>;
    const RefusedAttachCase cases[] = {
        {"not a relative call", true, PAGE_EXECUTE_READWRITE, false,
         attach_outcome::not_a_relative_call},
        {"unreadable site", false, PAGE_NOACCESS, false, attach_outcome::unreadable_site},
        {"protection refused on read-only code", false, PAGE_EXECUTE_READ, true,
         attach_outcome::protection_refused},
    };
    for (const RefusedAttachCase& c : cases) {
        HostSite local(Callee);
        if (c.nops) local.Fill(0x90);
        const auto before = local.bytes();
        H hooker(local.hostAddress());
        local.Protect(c.protection);
        {
            FakeOs os;
            os.failProtect = c.failProtect;
            hooker.attach(Tracing<H>("A"));
            EXPECT_TRUE(os.flushCalls.empty()) << c.name << ": wrote code";
        }
        local.Protect(PAGE_EXECUTE_READ);

        EXPECT_EQ(hooker.outcome(), c.expected) << c.name;
        EXPECT_FALSE(hooker.is_attached()) << c.name;
        EXPECT_FALSE(hooker.is_hooking()) << c.name;
        EXPECT_FALSE(H::manager_type::shared_instance()->is_site_patched()) << c.name;
        EXPECT_EQ(local.bytes(), before) << c.name;
        if (c.nops) continue;
        gTrace.clear();
        EXPECT_EQ(local.Run(), kCalleeResult) << c.name;
        EXPECT_EQ(gTrace, "callee;") << c.name;
    }

    // The manager was left clean: the next site is patched as usual.
    gTrace.clear();
    H hooker(site.hostAddress());
    hooker.attach(Tracing<H>("A"));
    EXPECT_EQ(hooker.outcome(), attach_outcome::attached);
    EXPECT_TRUE(hooker.is_attached());
    site.Run();
    EXPECT_EQ(gTrace, "A;callee;");
}

TEST_F(FunctionHookerTest, OutcomeOfEachAttachIsKeptAndCopied) {
    using H = Hooker<0x7202>;
    H hooker(site.hostAddress());
    EXPECT_EQ(hooker.outcome(), attach_outcome::not_tried);
    hooker.attach(Tracing<H>("A"));
    EXPECT_EQ(hooker.outcome(), attach_outcome::attached);
    hooker.attach(H::hook_functor{});
    EXPECT_EQ(hooker.outcome(), attach_outcome::empty_functor);
    EXPECT_TRUE(hooker.is_attached()) << "an empty functor took the earlier hook away";
    H copy(hooker);
    EXPECT_EQ(copy.outcome(), attach_outcome::empty_functor);
    site.Run();
    EXPECT_EQ(gTrace, "A;callee;");
    EXPECT_STREQ(injector::attach_outcome_name(attach_outcome::protection_refused),
                 "protection refused");
}

// The page refuses the write-back: the site keeps calling call_hooks, which then serves the
// original callee; a later attach reuses the diversion instead of saving it as the original.
TEST_F(FunctionHookerTest, RefusedRestoreKeepsTheSiteWorking) {
    using H = Hooker<0x7203>;
    H hooker(site.hostAddress());
    hooker.attach(Tracing<H>("A"));
    site.Protect(PAGE_EXECUTE_READ);
    {
        FakeOs os;
        os.failProtect = true;
        hooker.undo();
        EXPECT_TRUE(SiteCallsTrampoline<H>());
        EXPECT_EQ(site.Run(), kCalleeResult);
        EXPECT_EQ(gTrace, "callee;");

        gTrace.clear();
        hooker.attach(Tracing<H>("B"));
        EXPECT_EQ(hooker.outcome(), attach_outcome::attached);
        EXPECT_EQ(site.Run(), kCalleeResult);
        EXPECT_EQ(gTrace, "B;callee;");
    }
    hooker.undo();
    EXPECT_EQ(site.bytes(), original);
}

// Hooks run where they are stored: a hook's own state lasts from pass to pass.
TEST_F(FunctionHookerTest, HooksKeepTheirStateAtEveryCount) {
    using H = Hooker<0x7204>;
    std::list<H> hookers;
    std::vector<int> seen;
    for (int hooks = 1; hooks <= 3; ++hooks) {
        hookers.emplace_back(site.hostAddress());
        hookers.back().attach([&seen, passes = 0](H::next_call next) mutable {
            seen.push_back(++passes);
            return next();
        });
    }
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(site.Run(), kCalleeResult);
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(gCalleeCalls, 3);
}

// A hook may keep its next_call and call it after the pass.
TEST_F(FunctionHookerTest, KeptNextCallStaysValidAfterThePass) {
    using H = Hooker<0x7205>;
    std::optional<H::next_call> kept;
    H inner(site.hostAddress());
    H outer(site.hostAddress());
    inner.attach(Tracing<H>("inner"));
    outer.attach([&kept](H::next_call next) {
        kept = next;
        return reinterpret_cast<void*>(7);
    });
    EXPECT_EQ(site.Run(), reinterpret_cast<void*>(7));
    EXPECT_EQ(gTrace, "");

    scribbleStack();

    EXPECT_EQ((*kept)(), kCalleeResult);
    EXPECT_EQ(gTrace, "inner;callee;");

    // With the inner hook gone it runs what is left: the original callee.
    inner.undo();
    gTrace.clear();
    EXPECT_EQ((*kept)(), kCalleeResult);
    EXPECT_EQ(gTrace, "callee;");
}

// How the list changes between the pass that kept a next_call and its later call.
enum class ListChange { none, innerRemoved, middleMovedToTheEnd, hookAddedOutside };

// Hooks A, B, C (C outermost, keeping its next_call) and the list changed as `change` says:
// what the kept next_call then runs.
template <std::uint32_t Tag>
std::string RunKeptAfter(const HostSite& site, ListChange change) {
    using H = Hooker<Tag>;
    std::optional<typename H::next_call> kept;
    H a(site.hostAddress());
    H b(site.hostAddress());
    H c(site.hostAddress());
    H d(site.hostAddress());
    a.attach(Tracing<H>("A"));
    b.attach(Tracing<H>("B"));
    c.attach([&kept](const typename H::next_call& next) {
        kept = next;
        return reinterpret_cast<void*>(7);
    });
    site.Run();
    std::optional<H> movedB;
    if (change == ListChange::innerRemoved) a.undo();
    if (change == ListChange::middleMovedToTheEnd) movedB.emplace(b);  // order A, C, B
    if (change == ListChange::hookAddedOutside) d.attach(Tracing<H>("D"));
    scribbleStack();
    gTrace.clear();
    EXPECT_EQ((*kept)(), kCalleeResult);
    return gTrace;
}

// A kept next_call runs what lies inside its hook's place now, whether the hook kept its place
// since or the list moved it.
TEST_F(FunctionHookerTest, KeptNextCallFollowsItsHookWhenTheListChanges) {
    EXPECT_EQ(RunKeptAfter<0x7401>(site, ListChange::none), "B;A;callee;");
    EXPECT_EQ(RunKeptAfter<0x7402>(site, ListChange::innerRemoved), "B;callee;");
    EXPECT_EQ(RunKeptAfter<0x7403>(site, ListChange::middleMovedToTheEnd), "A;callee;");
    EXPECT_EQ(RunKeptAfter<0x7404>(site, ListChange::hookAddedOutside), "B;A;callee;");
    EXPECT_EQ(site.bytes(), original);
}

// A long chain runs every hook once, outermost first, and a next_call kept from deep inside
// follows its hook when the list changes.
TEST_F(FunctionHookerTest, ALongChainRunsEveryHookInOrder) {
    using H = Hooker<0x7405>;
    static const char* const kNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    std::list<H> hookers;
    for (const char* name : kNames) {
        hookers.emplace_back(site.hostAddress());
        hookers.back().attach(Tracing<H>(name));
    }
    std::optional<H::next_call> kept;
    H outer(site.hostAddress());
    outer.attach([&kept](const H::next_call& next) {
        kept = next;
        return next();
    });
    EXPECT_EQ(site.Run(), kCalleeResult);
    EXPECT_EQ(gTrace, "10;9;8;7;6;5;4;3;2;1;0;callee;");

    hookers.erase(std::next(hookers.begin(), 9));  // hook "9"
    gTrace.clear();
    EXPECT_EQ((*kept)(), kCalleeResult);
    EXPECT_EQ(gTrace, "10;8;7;6;5;4;3;2;1;0;callee;");
}

// The hooks belong to the first thread through the site; any other thread gets the callee's
// result unchanged and runs no hook, before and after the first one claimed them.
TEST_F(FunctionHookerTest, HooksRunOnlyOnTheFirstThreadThroughTheSite) {
    const struct {
        const char* name;
        bool workerFirst;
    } cases[] = {{"this thread first", false}, {"another thread first", true}};
    for (const auto& c : cases) {
        HostSite local(Callee);
        // A manager of its own for each case: each is claimed afresh.
        auto runCase = [&](auto tag) {
            using H = Hooker<decltype(tag)::value>;
            H hooker(local.hostAddress());
            int hookRuns = 0;
            hooker.attach([&hookRuns](const typename H::next_call& next) {
                ++hookRuns;
                return static_cast<char*>(next()) + 1;
            });
            void* const hooked = static_cast<char*>(kCalleeResult) + 1;
            void* first = nullptr;
            void* second = nullptr;
            const auto onWorker = [&local](void*& result) {
                std::thread([&local, &result] { result = local.Run(); }).join();
            };
            if (c.workerFirst) {
                onWorker(first);
                second = local.Run();
            } else {
                first = local.Run();
                onWorker(second);
            }
            EXPECT_EQ(first, hooked) << c.name << ": the first thread's pass";
            EXPECT_EQ(second, kCalleeResult) << c.name << ": the other thread's pass";
            EXPECT_EQ(hookRuns, 1) << c.name;
            EXPECT_EQ(gCalleeCalls, 2) << c.name;
        };
        gCalleeCalls = 0;
        if (c.workerFirst) {
            runCase(std::integral_constant<std::uint32_t, 0x7301>{});
        } else {
            runCase(std::integral_constant<std::uint32_t, 0x7302>{});
        }
    }
}

TEST_F(FunctionHookerTest, PassAllocatesNothingAtAnyNumberOfHooks) {
    using H = Hooker<0x7206>;
    std::list<H> hookers;
    int hookCalls = 0;
    // Too big to live inside the function object: a copy of it would allocate.
    const std::array<void*, 4> ballast{};
    for (int hooks = 1; hooks <= 8; ++hooks) {
        hookers.emplace_back(site.hostAddress());
        hookers.back().attach([&hookCalls, ballast](H::next_call next) {
            hookCalls += ballast[0] == nullptr ? 1 : 0;
            return next();
        });
        site.Run();  // first-use work, if any, happens here
        hookCalls = 0;

        const auto before = AllocationCount();
        void* result = site.Run();
        EXPECT_EQ(AllocationCount() - before, 0) << hooks << " hooks";
        EXPECT_EQ(result, kCalleeResult) << hooks << " hooks";
        EXPECT_EQ(hookCalls, hooks);
    }
}

// Fills freshly allocated blocks of many sizes: a freed hook list or functor is reused and
// overwritten, so a pass still running through one goes astray.
void ScribbleHeap() {
    std::vector<std::vector<unsigned char>> blocks;
    for (std::size_t size = 8; size <= 1024; size += 8) blocks.emplace_back(size, 0xCC);
}

// How a hook changes the hook list while its pass runs.
enum class ChangeInPass { attachesOne, detachesItself, detachesTheInner, replacesItself };

struct ChangeInPassCase {
    const char* name;
    ChangeInPass change;
    const char* firstPass;  // the pass that changes the list: the list it started with
    const char* nextPass;   // the pass after it: the list as changed
};

// Hooks A (inner) and B (outer); in the first pass B changes the list, then calls its
// next_call. The running pass finishes on the list it started with, nothing is skipped or
// crashes, and the change holds from the next pass on.
template <std::uint32_t Tag>
void RunChangeInPass(const HostSite& site, const ChangeInPassCase& c) {
    using H = Hooker<Tag>;
    H a(site.hostAddress());
    std::optional<H> b(std::in_place, site.hostAddress());
    H added(site.hostAddress());
    a.attach(Tracing<H>("A"));
    bool changed = false;
    b->attach([&](const typename H::next_call& next) {
        gTrace += "B;";
        if (!changed) {
            changed = true;
            switch (c.change) {
                case ChangeInPass::attachesOne:
                    added.attach(Tracing<H>("C"));
                    break;
                case ChangeInPass::detachesItself:
                    b.reset();
                    break;
                case ChangeInPass::detachesTheInner:
                    a.undo();
                    break;
                case ChangeInPass::replacesItself:
                    b->attach(Tracing<H>("B2"));
                    break;
            }
            ScribbleHeap();
        }
        return next();
    });

    gTrace.clear();
    EXPECT_EQ(site.Run(), kCalleeResult) << c.name;
    EXPECT_EQ(gTrace, c.firstPass) << c.name;
    gTrace.clear();
    EXPECT_EQ(site.Run(), kCalleeResult) << c.name;
    EXPECT_EQ(gTrace, c.nextPass) << c.name;
}

TEST_F(FunctionHookerTest, AChangeOfTheListDuringAPassWaitsForTheNextPass) {
    const ChangeInPassCase cases[] = {
        {"a hook attaches another", ChangeInPass::attachesOne, "B;A;callee;", "C;B;A;callee;"},
        {"the outermost hook detaches itself", ChangeInPass::detachesItself, "B;A;callee;",
         "A;callee;"},
        {"a hook detaches the one inside it", ChangeInPass::detachesTheInner, "B;A;callee;",
         "B;callee;"},
        {"a hook replaces its own functor", ChangeInPass::replacesItself, "B;A;callee;",
         "B2;A;callee;"},
    };
    RunChangeInPass<0x7501>(site, cases[0]);
    RunChangeInPass<0x7502>(site, cases[1]);
    RunChangeInPass<0x7503>(site, cases[2]);
    RunChangeInPass<0x7504>(site, cases[3]);
    EXPECT_EQ(site.bytes(), original);
}

// The last hook detaching itself during its pass puts the site back once the pass has ended.
TEST_F(FunctionHookerTest, TheLastHookDetachingItselfRestoresTheSiteAfterItsPass) {
    using H = Hooker<0x7505>;
    std::optional<H> only(std::in_place, site.hostAddress());
    only->attach([&](const H::next_call& next) {
        only.reset();
        EXPECT_TRUE(SiteCallsTrampoline<H>()) << "restored while its pass still ran";
        return next();
    });
    EXPECT_EQ(site.Run(), kCalleeResult);
    EXPECT_EQ(site.bytes(), original);
    EXPECT_FALSE(H::manager_type::shared_instance()->is_site_patched());
}

int gCountingCalls = 0;
// A callee whose every call gives another result: the pass's own one shows.
void* CountingCallee() {
    ++gCountingCalls;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + gCountingCalls));
}

// Each pass keeps its own record of the callee's result: a pass that throws before its chain
// called the callee gets a result of its own, never the one an earlier pass saw.
TEST_F(FunctionHookerTest, AThrowingPassGetsItsOwnCalleeResult) {
    using H = Hooker<0x7506>;
    HostSite counting(CountingCallee);
    gCountingCalls = 0;
    H hooker(counting.hostAddress());
    int pass = 0;
    hooker.attach([&pass](const H::next_call& next) -> void* {
        if (++pass == 2) throw std::runtime_error("hook failed");
        return next();
    });
    EXPECT_EQ(counting.Run(), reinterpret_cast<void*>(0x1001));
    EXPECT_EQ(counting.Run(), reinterpret_cast<void*>(0x1002));
    EXPECT_EQ(gCountingCalls, 2);
}

// Which thread's passes run the hooks, played on one real thread with the os layer's thread
// and clock: the first thread through owns the site; another one takes it over once the owner
// has not come through for a second while it does.
class SiteOwnerTest : public FunctionHookerTest {
  protected:
    static constexpr std::uint32_t kMain = 100;
    static constexpr std::uint32_t kOther = 200;

    // One pass of `thread` at `ms`: true when it ran the hooks.
    template <class H>
    bool PassOf(std::uint32_t thread, std::uint32_t ms) {
        os.thread = thread;
        os.clockMs = ms;
        const int before = hookRuns;
        EXPECT_EQ(site.Run(), kCalleeResult);
        return hookRuns != before;
    }

    template <class H>
    void Attach(H& hooker) {
        hooker.attach([this](const typename H::next_call& next) {
            ++hookRuns;
            if (inPass) inPass();
            return next();
        });
    }

    FakeOs os;
    int hookRuns = 0;
    std::function<void()> inPass;
};

TEST_F(SiteOwnerTest, AnotherThreadTakesOverOnlyOnceTheOwnerWasAwayASecond) {
    using H = Hooker<0x7601>;
    os.fakeClock = true;
    H hooker(site.hostAddress());
    Attach(hooker);
    EXPECT_TRUE(PassOf<H>(kMain, 0)) << "the first thread through owns the site";
    EXPECT_FALSE(PassOf<H>(kOther, 10));
    EXPECT_FALSE(PassOf<H>(kOther, 500));
    EXPECT_FALSE(PassOf<H>(kOther, 1009)) << "the silence started at the other thread's first look";
    EXPECT_TRUE(PassOf<H>(kOther, 1010)) << "the owner stayed away for a second";
    EXPECT_TRUE(PassOf<H>(kOther, 1020));
    EXPECT_FALSE(PassOf<H>(kMain, 1030)) << "the old owner is now the other thread";
    EXPECT_FALSE(PassOf<H>(kMain, 2029));
    EXPECT_TRUE(PassOf<H>(kMain, 2031)) << "and takes the site back the same way";
}

TEST_F(SiteOwnerTest, TwoThreadsThroughEveryFrameKeepTheFirstAsOwner) {
    using H = Hooker<0x7602>;
    os.fakeClock = true;
    H hooker(site.hostAddress());
    Attach(hooker);
    int ownerPasses = 0;
    int otherPasses = 0;
    // Ten seconds of 16 ms frames, the other thread's clock read just before the owner's frame.
    for (std::uint32_t ms = 0; ms < 10000; ms += 16) {
        ownerPasses += PassOf<H>(kMain, ms) ? 1 : 0;
        otherPasses += PassOf<H>(kOther, ms + 15) ? 1 : 0;
    }
    EXPECT_EQ(ownerPasses, 625);
    EXPECT_EQ(otherPasses, 0);
    // A thread that comes through only now and then still sees the owner's passes move.
    for (std::uint32_t ms = 10000; ms < 20000; ms += 16) {
        ownerPasses += PassOf<H>(kMain, ms) ? 1 : 0;
        if (ms % 3000 < 16) otherPasses += PassOf<H>(kOther, ms + 1) ? 1 : 0;
    }
    EXPECT_EQ(otherPasses, 0);
}

// A thread never joins the hooks while the owner is inside its pass, however long that takes:
// it gets its callee's result.
TEST_F(SiteOwnerTest, NoThreadTakesOverWhileTheOwnersPassRuns) {
    using H = Hooker<0x7603>;
    os.fakeClock = true;
    H hooker(site.hostAddress());
    Attach(hooker);
    EXPECT_TRUE(PassOf<H>(kMain, 0));
    bool otherRan = true;
    inPass = [&] {
        inPass = nullptr;
        const bool first = PassOf<H>(kOther, 100);
        const bool later = PassOf<H>(kOther, 5000);
        otherRan = first || later;
        os.thread = kMain;
    };
    EXPECT_TRUE(PassOf<H>(kMain, 50));
    EXPECT_FALSE(otherRan);
    EXPECT_EQ(hookRuns, 2);
    EXPECT_TRUE(PassOf<H>(kMain, 6000)) << "the owner is still the owner";
}

}  // namespace
