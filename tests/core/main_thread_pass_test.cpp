#include "src/colours/main_thread_pass.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.hpp"
#include "src/colours/clock.hpp"

namespace {

constexpr std::int64_t kMs = 1000000;
const std::atomic<bool> kOn{true};

// Plays the host's main thread: one Serve per frame until told to stop.
class HostFrames {
  public:
    explicit HostFrames(MainThreadPass& pass)
        : thread_([this, &pass] {
              threadId = ::GetCurrentThreadId();
              while (!stop_) {
                  pass.Serve(SteadyNowNanos());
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
        pass.RunPassAt(0, static_cast<std::uint8_t>(colour), kOn);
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
            pass.Serve(SteadyNowNanos());
            std::this_thread::yield();
        }
    };
    std::thread first(serve);
    std::thread second(serve);
    int notDoneOnReturn = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto colour = static_cast<std::uint8_t>(127 + i % 102);
        pass.RunPassAt(0, colour, kOn);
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
            self.pass_.Serve(SteadyNowNanos());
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
        pass.RunPassAt(0, static_cast<std::uint8_t>(colour), kOn);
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
    const std::int64_t due = asked + 30 * kMs;
    const MainThreadPass::Served served = pass.RunPassAt(due, 127, kOn);
    EXPECT_TRUE(served.ran);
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
    const MainThreadPass::Served served = pass.RunPassAt(0, 127, off);
    EXPECT_FALSE(served.ran);
    EXPECT_EQ(host.lookups, 0);
    EXPECT_EQ(host.colour(0, 0), 0);
}

// On a clock the test sets: frames before the due time run nothing, however long they go
// on; the first frame at or after it runs the pass, even where that comes long after the
// request (more than half a round of the counter's low 32 bits, 214.7 s at 10 MHz: a menu or
// an intro before the hooked call runs, or a loading screen). The answer holds that frame's
// reading and the gap between the two frames before it.
TEST(MainThreadPass, TheFirstFrameAtOrAfterTheDueTimeRunsItHoweverLongAfter) {
    struct Case {
        const char* what;
        std::int64_t dueAfterMs;    // after the request
        std::int64_t framesFromMs;  // the first frame, after the request
    };
    const Case cases[] = {
        {"due at once, first frame 216 s later", 0, 216000},
        {"due at once, first frame 430 s later", 0, 430000},
        {"due in 216 s, frames all along", 216000, 0},
        {"due in an hour, frames all along", 3600000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host(1);
        MainThreadPass pass;
        pass.SetServed(true);
        const std::int64_t asked = 5000 * kMs;
        const std::int64_t due = asked + c.dueAfterMs * kMs;
        MainThreadPass::Served served{};
        std::atomic<bool> back{false};
        std::thread worker([&] {
            served = pass.RunPassAt(due, 130, kOn);
            back = true;
        });
        // Frames 16 ms apart from `framesFromMs` on; where the due time lies further on, the
        // last two before it come just before it.
        std::vector<std::int64_t> frames;
        const auto frame = [&](std::int64_t at) {
            frames.push_back(at);
            pass.Serve(at);
            ::Sleep(1);
        };
        const std::int64_t first = asked + c.framesFromMs * kMs;
        for (int k = 0; k < 20 && first + k * 16 * kMs < due; ++k) frame(first + k * 16 * kMs);
        ::Sleep(5);  // the request is out, most likely
        if (!frames.empty() && frames.back() + 16 * kMs < due) {
            frame(due - 32 * kMs);
            frame(due - 16 * kMs);
        }
        EXPECT_EQ(host.lookups, 0) << "a frame before its due time ran the pass";
        for (std::int64_t at = std::max(first, due); !back; at += 16 * kMs) frame(at);
        worker.join();
        EXPECT_TRUE(served.ran);
        EXPECT_EQ(host.lookups, 1);
        EXPECT_EQ(host.colour(0, 0), 130);
        const auto ranIn = std::find(frames.begin(), frames.end(), served.at);
        ASSERT_NE(ranIn, frames.end()) << "not a frame's reading";
        EXPECT_GE(served.at, due);
        const auto index = static_cast<std::size_t>(ranIn - frames.begin());
        EXPECT_EQ(served.gap, index < 2 ? 0 : frames[index - 1] - frames[index - 2]);
    }
}

TEST(MainThreadPass, ServeWithNothingAskedDoesNothing) {
    FakeHost host(1);
    MainThreadPass pass;
    for (int i = 0; i < 3; ++i) pass.Serve(SteadyNowNanos());
    EXPECT_EQ(host.lookups, 0);
}

TEST(MainThreadPass, UnservedUntilTheHostFrameIsHooked) {
    MainThreadPass pass;
    EXPECT_FALSE(pass.served());
}

}  // namespace
