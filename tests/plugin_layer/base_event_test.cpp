#include "plugin/base_event.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/host_tick_event.hpp"
#include "process_host.hpp"
#include "tests/support/fake_os.hpp"

namespace {

std::string gTrace;

// Stands in for the hooker: records what the event asks of it.
struct HookerLog {
    std::vector<std::uint32_t> attachedSites;
    std::function<void*(const std::function<void*()>&)> lastHook;
    bool hooking = true;  // what the kept copy reports
    injector::attach_outcome outcome = injector::attach_outcome::attached;
    int retained = 0;
};
HookerLog gHookers;

template <class Guard, std::uint32_t DefaultAddress, class Prototype>
class RecordingHooker {
  public:
    using next_call = std::function<void*()>;
    using hook_functor = std::function<void*(const next_call&)>;

    explicit RecordingHooker(std::uint32_t address)
        : site(address != 0 ? address : DefaultAddress) {}
    void attach(hook_functor functor) {
        gHookers.attachedSites.push_back(site);
        gHookers.lastHook = std::move(functor);
    }
    RecordingHooker& retain() {
        ++gHookers.retained;
        return *this;
    }
    bool is_hooking() const { return gHookers.hooking; }
    injector::attach_outcome outcome() const { return gHookers.outcome; }

  private:
    std::uint32_t site;
};

constexpr std::int64_t kHost = process_host::kVersion;
constexpr std::int64_t kOther = 1002;

template <class Refs>
using RecordingEvent =
    plugin::BaseEventI<RecordingHooker, Refs, plugin::ArgPick<plugin::ArgTypes<>>, void()>;
using OneMatch =
    RecordingEvent<plugin::RefList<0x600000, kOther, 0, 0, 0, 0x600010, kHost, 0, 0, 0>>;

void PlainA() {
    gTrace += "plainA;";
}
void PlainB() {
    gTrace += "plainB;";
}

class BaseEventTest : public ::testing::Test {
  protected:
    BaseEventTest() {
        gTrace.clear();
        gHookers = HookerLog{};
        process_host::calleeCalls = 0;
    }
};

TEST_F(BaseEventTest, PlainFunctionIsKeptOncePerList) {
    OneMatch event;
    event.AddHandler(event.after, PlainA);
    event.AddHandler(event.after, PlainA);
    event.AddHandler(event.after, PlainB);
    event.AddHandler(event.before, PlainA);
    EXPECT_EQ(event.after.size(), 2u);
    EXPECT_EQ(event.before.size(), 1u);
}

TEST_F(BaseEventTest, ClosuresAreNeverDuplicates) {
    OneMatch event;
    const auto closure = [] { PlainA(); };
    event.AddHandler(event.after, closure);
    event.AddHandler(event.after, closure);
    event.AddHandler(event.after, PlainA);
    event.AddHandler(event.after, std::function<void()>(std::bind(PlainA)));
    EXPECT_EQ(event.after.size(), 4u);
}

TEST_F(BaseEventTest, EmptyHandlerIsRefusedAndPatchesNothing) {
    OneMatch event;
    event.AddHandler(event.after, std::function<void()>{});
    EXPECT_TRUE(event.after.empty());
    EXPECT_FALSE(event.patched);
    EXPECT_TRUE(gHookers.attachedSites.empty());
}

TEST_F(BaseEventTest, FirstAddToEitherListPatchesOnceForTheMatchingEntry) {
    OneMatch event;
    EXPECT_FALSE(event.patched);
    event.AddHandler(event.before, PlainA);
    EXPECT_TRUE(event.patched);
    event.AddHandler(event.after, PlainB);
    event.AddHandler(event.before, [] {});
    EXPECT_EQ(gHookers.attachedSites, std::vector<std::uint32_t>{0x600010});
    EXPECT_TRUE(event.IsHooked());
}

TEST_F(BaseEventTest, OutcomeOfTheMatchingAttachIsReported) {
    OneMatch fresh;
    EXPECT_EQ(fresh.HookOutcome(), injector::attach_outcome::not_tried);

    using NoMatch = RecordingEvent<plugin::RefList<0x600000, kOther, 0, 0, 0>>;
    NoMatch unmatched;
    unmatched.AddHandler(unmatched.after, PlainA);
    EXPECT_EQ(unmatched.HookOutcome(), injector::attach_outcome::not_tried);

    OneMatch matched;
    matched.AddHandler(matched.after, PlainA);
    EXPECT_EQ(matched.HookOutcome(), injector::attach_outcome::attached);
    EXPECT_EQ(gHookers.retained, 1);
}

TEST_F(BaseEventTest, RefusedAttachIsNotKeptNorReportedHooked) {
    gHookers.outcome = injector::attach_outcome::protection_refused;
    OneMatch event;
    event.AddHandler(event.after, PlainA);
    EXPECT_EQ(event.HookOutcome(), injector::attach_outcome::protection_refused);
    EXPECT_EQ(gHookers.retained, 0);
    EXPECT_FALSE(event.IsHooked());
}

// A dispatch may be running the handlers while another is added: none of them may move.
TEST_F(BaseEventTest, AddingHandlersNeverMovesTheOnesAlreadyAdded) {
    OneMatch event;
    event.AddHandler(event.after, [] { gTrace += "first;"; });
    const void* const first = &event.after.front();
    for (int i = 0; i < 40; ++i) event.AddHandler(event.after, [] {});
    EXPECT_EQ(&event.after.front(), first);
}

TEST_F(BaseEventTest, EveryEntryIsTriedInOrder) {
    using BothMatch =
        RecordingEvent<plugin::RefList<0x600000, kHost, 0, 0, 0, 0x600010, kHost, 7, 8, 9>>;
    BothMatch event;
    event.AddHandler(event.after, PlainA);
    EXPECT_EQ(gHookers.attachedSites, (std::vector<std::uint32_t>{0x600000, 0x600010}));
}

TEST_F(BaseEventTest, OtherBuildGetsNoHookAndNoLaterAttempt) {
    using NoMatch =
        RecordingEvent<plugin::RefList<0x600000, kOther, 0, 0, 0, 0x600010, 0, 0, 0, 0>>;
    NoMatch event;
    event.AddHandler(event.after, PlainA);
    event.AddHandler(event.before, PlainB);
    EXPECT_TRUE(event.patched);
    EXPECT_TRUE(gHookers.attachedSites.empty());
    EXPECT_FALSE(event.IsHooked());
}

TEST_F(BaseEventTest, UnpatchedSiteIsNotReportedHooked) {
    gHookers.hooking = false;
    OneMatch event;
    event.AddHandler(event.after, PlainA);
    EXPECT_EQ(gHookers.attachedSites.size(), 1u);
    EXPECT_FALSE(event.IsHooked());
}

TEST_F(BaseEventTest, HookDispatchesBeforeCalleeAfterAndKeepsCalleesResult) {
    OneMatch event;
    event.AddHandler(event.before, [] { gTrace += "before1;"; });
    event.AddHandler(event.after, [] { gTrace += "after1;"; });
    event.AddHandler(event.before, [] { gTrace += "before2;"; });
    event.AddHandler(event.after, [] { gTrace += "after2;"; });

    void* const result = gHookers.lastHook([] {
        gTrace += "callee;";
        return reinterpret_cast<void*>(0x99);
    });

    EXPECT_EQ(result, reinterpret_cast<void*>(0x99));
    EXPECT_EQ(gTrace, "before1;before2;callee;after1;after2;");
}

// The real hooker on a real call site of the process host.
TEST_F(BaseEventTest, PassThroughPatchedSiteRunsHandlersAroundHostCallee) {
    using SiteEvent = plugin::BaseEventI<injector::function_hooker,
                                         plugin::RefList<process_host::kSiteA, kHost, 0, 0, 0>,
                                         plugin::ArgPick<plugin::ArgTypes<>>, void()>;
    SiteEvent event;
    event.AddHandler(event.before, [] { gTrace += "before;"; });
    event.AddHandler(event.after, [] {
        gTrace += "after;";
        if (process_host::calleeCalls == 2) throw std::bad_alloc();
    });
    ASSERT_TRUE(event.IsHooked());

    EXPECT_EQ(process_host::RunSite(process_host::kSiteA), process_host::kCalleeResult);
    EXPECT_EQ(gTrace, "before;after;");
    EXPECT_EQ(process_host::calleeCalls, 1);

    // A failing handler: the host still gets its callee's result, the callee ran once.
    EXPECT_EQ(process_host::RunSite(process_host::kSiteA), process_host::kCalleeResult);
    EXPECT_EQ(process_host::calleeCalls, 2);

    // The event goes with this test; the site must not reach it afterwards.
    injector::function_hooker<injector::scoped_call, process_host::kSiteA,
                              void*()>::retained_hookers()
        .back()
        .undo();
    EXPECT_EQ(process_host::RunSite(process_host::kSiteA), process_host::kCalleeResult);
    EXPECT_EQ(process_host::calleeCalls, 3);
}

TEST_F(BaseEventTest, SiteOfOtherBuildKeepsItsBytes) {
    using SiteEvent = plugin::BaseEventI<injector::function_hooker,
                                         plugin::RefList<process_host::kSiteB, kOther, 0, 0, 0>,
                                         plugin::ArgPick<plugin::ArgTypes<>>, void()>;
    const std::uint8_t* site = process_host::Image().At(process_host::kSiteB);
    const std::vector<std::uint8_t> before(site, site + 5);
    SiteEvent event;
    event.AddHandler(event.after, [] { gTrace += "after;"; });

    EXPECT_FALSE(event.IsHooked());
    EXPECT_EQ(std::vector<std::uint8_t>(site, site + 5), before);
    EXPECT_EQ(process_host::RunSite(process_host::kSiteB), process_host::kCalleeResult);
    EXPECT_EQ(gTrace, "");
}

// The host's code is read-only and its protection cannot be lifted: as in an unknown build,
// the host keeps its own call.
TEST_F(BaseEventTest, SiteWhoseProtectionIsRefusedKeepsItsBytes) {
    using SiteEvent =
        plugin::BaseEventI<injector::function_hooker,
                           plugin::RefList<process_host::kSiteOnOwnPage, kHost, 0, 0, 0>,
                           plugin::ArgPick<plugin::ArgTypes<>>, void()>;
    using SiteHooker =
        injector::function_hooker<injector::scoped_call, process_host::kSiteOnOwnPage, void*()>;
    const std::uint8_t* site = process_host::Image().At(process_host::kSiteOnOwnPage);
    const std::vector<std::uint8_t> before(site, site + 5);
    process_host::Image().Protect(process_host::kSiteOnOwnPage, PAGE_EXECUTE_READ);
    SiteEvent event;
    {
        FakeOs os;
        os.failProtect = true;
        event.AddHandler(event.after, [] { gTrace += "after;"; });
    }

    EXPECT_EQ(event.HookOutcome(), injector::attach_outcome::protection_refused);
    EXPECT_FALSE(event.IsHooked());
    EXPECT_TRUE(SiteHooker::retained_hookers().empty());
    EXPECT_EQ(std::vector<std::uint8_t>(site, site + 5), before);
    EXPECT_EQ(process_host::RunSite(process_host::kSiteOnOwnPage), process_host::kCalleeResult);
    EXPECT_EQ(gTrace, "");
}

TEST_F(BaseEventTest, HostTickEventHooksTheTickSiteOfBuild1001) {
    plugin::HostTickEvent& event = plugin::hostTickEvent();
    EXPECT_EQ(&event, &plugin::hostTickEvent());
    EXPECT_FALSE(event.patched);
    event.AddHandler(event.after, [] { gTrace += "tick;"; });

    EXPECT_TRUE(event.IsHooked());
    EXPECT_EQ(event.HookOutcome(), injector::attach_outcome::attached);
    EXPECT_EQ(process_host::RunSite(process_host::kTickSite), process_host::kCalleeResult);
    EXPECT_EQ(gTrace, "tick;");
    EXPECT_EQ(process_host::calleeCalls, 1);
}

}  // namespace

// The event hooks exactly the builds its reference list names.
static_assert(plugin::HostTickEvent::Serves(plugin::kHostBuild1001) &&
                  plugin::HostTickEvent::Serves(plugin::kHostBuild1002),
              "the tick event serves builds 1001 and 1002");
static_assert(!plugin::HostTickEvent::Serves(3200) && !plugin::HostTickEvent::Serves(0),
              "no other build is served");
// The list the log and the README name: the same builds, in the list's order.
static_assert(plugin::HostTickEvent::ServedBuilds().size() == 2 &&
                  plugin::HostTickEvent::ServedBuilds()[0] == plugin::kHostBuild1001 &&
                  plugin::HostTickEvent::ServedBuilds()[1] == plugin::kHostBuild1002,
              "the served builds are 1001 and 1002");
