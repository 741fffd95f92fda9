#include "injector/function_hooker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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

// A long chain runs every hook once, outermost first.
TEST_F(FunctionHookerTest, ALongChainRunsEveryHookInOrder) {
    using H = Hooker<0x7405>;
    static const char* const kNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    std::list<H> hookers;
    for (const char* name : kNames) {
        hookers.emplace_back(site.hostAddress());
        hookers.back().attach(Tracing<H>(name));
    }
    EXPECT_EQ(site.Run(), kCalleeResult);
    EXPECT_EQ(gTrace, "10;9;8;7;6;5;4;3;2;1;0;callee;");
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

// How a hook asks for a change of the hook list while its pass runs.
enum class ChangeInPass { attach, detach, move, undo };

struct ChangeInPassCase {
    const char* name;
    ChangeInPass change;
};

// Hooks A (inner) and B (outer); in the first pass B asks for the change, fills the heap with
// fresh blocks, then calls its next_call. The change is refused and the list stays as it was:
// that pass and the next one run B, A and the callee, and no hook's code was freed under it.
template <std::uint32_t Tag>
void RunChangeInPass(const HostSite& site, const ChangeInPassCase& c) {
    using H = Hooker<Tag>;
    const auto manager = H::manager_type::shared_instance();
    H a(site.hostAddress());
    H b(site.hostAddress());
    H other(site.hostAddress());
    std::optional<H> copy;
    a.attach(Tracing<H>("A"));
    attach_outcome outcome = attach_outcome::not_tried;
    b.attach([&](const typename H::next_call& next) {
        gTrace += "B;";
        if (outcome == attach_outcome::not_tried) {
            switch (c.change) {
                case ChangeInPass::attach:
                    other.attach(Tracing<H>("C"));
                    outcome = other.outcome();
                    break;
                case ChangeInPass::detach:  // the running hook itself
                    outcome = b.detach();
                    break;
                case ChangeInPass::move:  // the running hook, to a copy of its hooker
                    copy.emplace(b);
                    outcome = manager->move_hook(&b, &other);
                    break;
                case ChangeInPass::undo:  // the hook the pass runs next; refused, it stays attached
                    a.undo();
                    outcome =
                        a.is_attached() ? attach_outcome::inside_a_pass : attach_outcome::detached;
                    break;
            }
            ScribbleHeap();
        }
        return next();
    });

    EXPECT_EQ(site.Run(), kCalleeResult) << c.name;
    EXPECT_EQ(outcome, attach_outcome::inside_a_pass) << c.name;
    EXPECT_EQ(gTrace, "B;A;callee;") << c.name << ": the pass that asked";
    gTrace.clear();
    EXPECT_EQ(site.Run(), kCalleeResult) << c.name;
    EXPECT_EQ(gTrace, "B;A;callee;") << c.name << ": the next pass";
    EXPECT_TRUE(a.is_attached() && a.is_hooking()) << c.name;
    EXPECT_TRUE(b.is_attached() && b.is_hooking()) << c.name;
    EXPECT_FALSE(other.is_hooking()) << c.name;
    EXPECT_FALSE(copy && copy->is_hooking()) << c.name;
    // Outside a pass the same change is made.
    EXPECT_EQ(manager->detach_hook(&a), attach_outcome::detached) << c.name;
    gTrace.clear();
}

TEST_F(FunctionHookerTest, AChangeOfTheListDuringAPassIsRefusedAndChangesNothing) {
    const ChangeInPassCase cases[] = {
        {"a hook attaches another", ChangeInPass::attach},
        {"the running hook detaches itself", ChangeInPass::detach},
        {"the running hook moves to a copy of its hooker", ChangeInPass::move},
        {"a hook undoes the one inside it", ChangeInPass::undo},
    };
    RunChangeInPass<0x7501>(site, cases[0]);
    RunChangeInPass<0x7502>(site, cases[1]);
    RunChangeInPass<0x7503>(site, cases[2]);
    RunChangeInPass<0x7504>(site, cases[3]);
    EXPECT_EQ(site.bytes(), original);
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

// The hooks run on whatever thread comes through, and each pass keeps its own record of the
// callee's result: a pass whose hook throws while another thread's pass runs still gets the
// result of its own callee call.
TEST_F(FunctionHookerTest, PassesOnTwoThreadsAtOnceEachGetTheirOwnCalleesResult) {
    using H = Hooker<0x7507>;
    HostSite counting(CountingCallee);
    gCountingCalls = 0;
    H hooker(counting.hostAddress());
    std::atomic<int> stage{0};  // 1: the first pass has its result; 2: the second pass is done
    std::atomic<int> hookRuns{0};
    hooker.attach([&](const H::next_call& next) -> void* {
        ++hookRuns;
        void* const result = next();
        if (stage.load() == 0) {
            stage = 1;
            while (stage.load() != 2) std::this_thread::yield();
            throw std::runtime_error("hook failed");
        }
        return result;
    });
    void* first = nullptr;
    std::thread other([&] { first = counting.Run(); });
    while (stage.load() != 1) std::this_thread::yield();
    void* const second = counting.Run();
    stage = 2;
    other.join();

    EXPECT_EQ(first, reinterpret_cast<void*>(0x1001));
    EXPECT_EQ(second, reinterpret_cast<void*>(0x1002));
    EXPECT_EQ(hookRuns.load(), 2);
    EXPECT_EQ(gCountingCalls, 2);
}
}  // namespace
