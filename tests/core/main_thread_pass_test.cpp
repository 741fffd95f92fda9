#include "src/colours/main_thread_pass.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fake_host.hpp"
#include "src/colours/performance_counter.hpp"

namespace {

const std::atomic<bool> kEnabled{true};
const std::atomic<std::int32_t> kDelay{250};
const MainThreadPass::Switches kOn{&kEnabled, &kDelay};

// Plays the host's main thread: one Serve per frame until told to stop.
class HostFrames {
  public:
    explicit HostFrames(MainThreadPass& pass)
        : thread_([this, &pass] {
              threadId = ::GetCurrentThreadId();
              while (!stop_) {
                  pass.Serve();
                  ++frames;
                  ::Sleep(1);
              }
          }) {}
    ~HostFrames() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<DWORD> threadId{0};
    std::atomic<int> frames{0};

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(MainThreadPass, PassRunsOnTheServingThreadAndReturnsWhenDone) {
    FakeHost host(3);
    MainThreadPass pass;
    pass.SetServed(true);
    ASSERT_TRUE(pass.served());
    HostFrames frames(pass);
    for (int colour : {127, 128, 129}) {
        pass.RunPassesAt(SteadyNowNanos(), static_cast<std::uint8_t>(colour), kOn,
                         MainThreadPass::kNoRun);
        // Done means done: the bytes are there as soon as RunPass returns.
        EXPECT_EQ(host.colour(2, 3), colour);
    }
    EXPECT_EQ(host.lookups, 3);
    EXPECT_EQ(host.lastLookupThread, frames.threadId);
    EXPECT_NE(host.lastLookupThread, ::GetCurrentThreadId());
}

// Two threads serve as fast as they can. Each request must run exactly once, on a serving
// thread, and RunPass must return only after its own pass: a double serve shows as extra
// passes, an early wake as a colour not yet written when RunPass returns. With the claim made
// by one exchange neither can happen, whatever the threads' timing.
TEST(MainThreadPass, TwoServingThreadsRunEachRequestOnce) {
    constexpr int kRequests = 5000;
    FakeHost host(1);
    MainThreadPass pass;
    pass.SetServed(true);
    std::atomic<bool> stop{false};
    auto serve = [&] {
        while (!stop) {
            pass.Serve();
            std::this_thread::yield();
        }
    };
    std::thread first(serve);
    std::thread second(serve);
    int notDoneOnReturn = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto colour = static_cast<std::uint8_t>(127 + i % 102);
        pass.RunPassesAt(SteadyNowNanos(), colour, kOn, MainThreadPass::kNoRun);
        if (host.colour(0, 0) != colour) ++notDoneOnReturn;
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(host.lookups, kRequests);
    EXPECT_EQ(notDoneOnReturn, 0);
    EXPECT_NE(host.lastLookupThread, ::GetCurrentThreadId());
}

// The pass calls into the host, and the host's code may pass through the hooked site again
// before the pass returns: that nested serve must find nothing to do.
class ReentrantHost {
  public:
    explicit ReentrantHost(MainThreadPass& pass) : pass_(pass), host_(1) {}
    int lookups() const { return lookups_; }
    std::uint8_t colour() const { return host_.colour(0, 0); }

  private:
    // The fake host's table with this lookup.
    static game::HostInterface WithLookup() {
        game::HostInterface host = game::HostOverride::Current();
        host.findLocalPlayer = &FindLocalPlayer;
        return host;
    }
    static std::int32_t FindLocalPlayer(std::int32_t) {
        ReentrantHost& self = game::HostOverride::FakeInUse<ReentrantHost>();
        ++self.lookups_;
        // One level deep: a serve that ran the pass again would otherwise recurse for ever.
        if (!self.nested_) {
            self.nested_ = true;
            self.pass_.Serve();
            self.nested_ = false;
        }
        return 1;
    }

    MainThreadPass& pass_;
    FakeHost host_;
    std::atomic<int> lookups_{0};
    bool nested_ = false;
    game::HostOverride override_{WithLookup(), *this};  // after host_, restored before it
};

TEST(MainThreadPass, ReentrantServeRunsNothingTwice) {
    MainThreadPass pass;
    pass.SetServed(true);
    ReentrantHost host(pass);
    HostFrames frames(pass);
    for (int colour : {127, 128, 129, 130}) {
        pass.RunPassesAt(SteadyNowNanos(), static_cast<std::uint8_t>(colour), kOn,
                         MainThreadPass::kNoRun);
        EXPECT_EQ(host.colour(), colour) << "RunPass returned before its pass";
    }
    EXPECT_EQ(host.lookups(), 4);  // one per request, however often the host re-entered
}

// A pass waits for the first frame stamped at or after its due time, and that frame's stamp
// is what the worker gets back: the host's own time, not the worker's wake-up.
TEST(MainThreadPass, APassRunsAtTheFirstFrameStampedAtOrAfterItsDueTime) {
    FakeHost host(1);
    MainThreadPass pass;
    pass.SetServed(true);
    HostFrames frames(pass);
    const std::int64_t asked = SteadyNowNanos();
    const std::int64_t due = asked + 30 * 1000000LL;
    const MainThreadPass::Served served = pass.RunPassesAt(due, 127, kOn, MainThreadPass::kNoRun);
    EXPECT_EQ(served.ran, 1u);
    EXPECT_GE(served.at, due);
    EXPECT_LE(served.at, SteadyNowNanos());
    EXPECT_EQ(host.lookups, 1);
    EXPECT_EQ(host.colour(0, 0), 127);
}

// Switched off by the time its frame comes, the pass recolours nothing and says so.
TEST(MainThreadPass, APassSwitchedOffByItsFrameRunsNothing) {
    FakeHost host(1);
    MainThreadPass pass;
    pass.SetServed(true);
    HostFrames frames(pass);
    const std::atomic<bool> off{false};
    const MainThreadPass::Served served =
        pass.RunPassesAt(SteadyNowNanos(), 127, {&off, &kDelay}, MainThreadPass::kNoRun);
    EXPECT_EQ(served.ran, 0u);
    EXPECT_EQ(host.lookups, 0);
    EXPECT_EQ(host.colour(0, 0), 0);
}

// With a pause shorter than half a frame, the host runs the passes on, one a frame with the
// colours in turn, whether or not the worker wakes in time; a change of the delay or the
// switch ends the run, and the worker learns how many passes recoloured.
TEST(MainThreadPass, ARunOfPassesGoesOnUntilTheDelayOrTheSwitchChanges) {
    for (const bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "switched off" : "delay changed");
        FakeHost host(1);
        MainThreadPass pass;
        pass.SetServed(true);
        std::atomic<bool> enabled{true};
        std::atomic<std::int32_t> delay{0};
        HostFrames frames(pass);
        MainThreadPass::Served served{};
        std::thread worker([&] {
            served = pass.RunPassesAt(SteadyNowNanos(), 227, {&enabled, &delay}, 0);
        });
        while (host.lookups < 5) std::this_thread::yield();
        if (switchOff) {
            enabled = false;
        } else {
            delay = 1;
        }
        worker.join();
        EXPECT_GE(served.ran, 5u);
        EXPECT_EQ(static_cast<std::uint32_t>(host.lookups), served.ran);
        // 227, 228, 127, ...: the last pass wrote the colour of the run's last step.
        int colour = 227;
        for (std::uint32_t step = 1; step < served.ran; ++step)
            colour = colour == 228 ? 127 : colour + 1;
        EXPECT_EQ(host.colour(0, 0), colour);
        EXPECT_LE(served.at, SteadyNowNanos());
    }
}

TEST(MainThreadPass, ServeWithNothingAskedDoesNothing) {
    FakeHost host(1);
    MainThreadPass pass;
    for (int i = 0; i < 3; ++i) pass.Serve();
    EXPECT_EQ(host.lookups, 0);
}

TEST(MainThreadPass, UnservedUntilTheHostFrameIsHooked) {
    MainThreadPass pass;
    EXPECT_FALSE(pass.served());
}

}  // namespace
