#include "src/main_thread_pass.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fake_host.hpp"

namespace {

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
        pass.RunPass(static_cast<std::uint8_t>(colour));
        // Done means done: the bytes are there as soon as RunPass returns.
        EXPECT_EQ(host.colour(2, 3), colour);
    }
    EXPECT_EQ(host.lookups, 3);
    EXPECT_EQ(host.lastLookupThread, frames.threadId);
    EXPECT_NE(host.lastLookupThread, ::GetCurrentThreadId());
}

TEST(MainThreadPass, FrameWaitRunsNoPass) {
    FakeHost host(1);
    MainThreadPass pass;
    pass.SetServed(true);
    HostFrames frames(pass);
    const int before = frames.frames;
    pass.WaitForFrame();
    EXPECT_GE(frames.frames, before);
    EXPECT_EQ(host.lookups, 0);
    EXPECT_EQ(host.colour(0, 0), 0);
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
