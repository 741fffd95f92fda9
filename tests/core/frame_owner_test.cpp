#include <gtest/gtest.h>

#include <cstdint>

#include "src/frame_handler.hpp"

// Which thread's frames are the plugin's, played with made-up thread ids and times.
namespace {

constexpr std::uint32_t kLoop = 100;    // the thread that runs the frames
constexpr std::uint32_t kLoader = 200;  // a loading thread through the same call
constexpr std::int64_t kMs = 1000000;

// One whole frame of `thread` at `ms`: true when it was the plugin's.
bool Frame(FrameOwner& owner, std::uint32_t thread, std::int64_t ms) {
    if (!owner.BeginFrame(thread, ms * kMs)) return false;
    owner.EndFrame();
    return true;
}

TEST(FrameOwner, AnotherThreadTakesOverOnlyOnceTheOwnerWasAwayASecond) {
    FrameOwner owner;
    EXPECT_TRUE(Frame(owner, kLoop, 0)) << "the first thread through owns the frames";
    EXPECT_FALSE(Frame(owner, kLoader, 10));
    EXPECT_FALSE(Frame(owner, kLoader, 999));
    EXPECT_TRUE(Frame(owner, kLoader, 1000)) << "the owner stayed away a second";
    EXPECT_TRUE(Frame(owner, kLoader, 1001));
}

// A loading screen: the loop stalls while the loader runs the call, and the loop takes its
// frames back at its first frame after the stall, whether the loader then ends, idles or keeps
// coming through every millisecond.
TEST(FrameOwner, TheLoopTakesItsFramesBackAtOnceAfterALoadingScreen) {
    FrameOwner owner;
    for (std::int64_t ms = 0; ms <= 1000; ms += 20) ASSERT_TRUE(Frame(owner, kLoop, ms));
    for (std::int64_t ms = 1001; ms < 2000; ++ms) Frame(owner, kLoader, ms);
    EXPECT_TRUE(Frame(owner, kLoader, 2000)) << "the loader took over during the stall";
    EXPECT_TRUE(Frame(owner, kLoop, 2500)) << "the loop's first frame after the stall";
    int loaderFrames = 0;
    int loopFrames = 0;
    for (std::int64_t ms = 2501; ms < 6000; ++ms) {
        loaderFrames += Frame(owner, kLoader, ms) ? 1 : 0;
        if (ms % 20 == 0) loopFrames += Frame(owner, kLoop, ms) ? 1 : 0;
    }
    EXPECT_EQ(loaderFrames, 0);
    EXPECT_EQ(loopFrames, 174);
    // The loader is not the one to take back at once: only the owner it took over from is.
    EXPECT_FALSE(Frame(owner, kLoader, 6500));
    EXPECT_TRUE(Frame(owner, kLoader, 7000)) << "the loop stayed away a second";
}

// Two threads every frame, the other one just before the owner: one owner, for good.
TEST(FrameOwner, TwoThreadsThroughEveryFrameKeepTheFirstAsOwner) {
    FrameOwner owner;
    int ownerFrames = 0;
    int otherFrames = 0;
    for (std::int64_t ms = 0; ms < 10000; ms += 16) {
        ownerFrames += Frame(owner, kLoop, ms) ? 1 : 0;
        otherFrames += Frame(owner, kLoader, ms + 15) ? 1 : 0;
    }
    EXPECT_EQ(ownerFrames, 625);
    EXPECT_EQ(otherFrames, 0);
}

// A frame of the owner's that takes longer than a second (a save on a slow disk): another
// thread may take the frames over, but its frame runs only once the owner's has ended; the
// owner then takes them back at once.
TEST(FrameOwner, NoFrameRunsWhileAnotherThreadsFrameIsUnderWay) {
    FrameOwner owner;
    ASSERT_TRUE(owner.BeginFrame(kLoop, 0));
    EXPECT_FALSE(Frame(owner, kLoader, 100));
    EXPECT_FALSE(Frame(owner, kLoader, 5000)) << "ran beside the owner's frame";
    owner.EndFrame();
    EXPECT_TRUE(Frame(owner, kLoader, 5001));
    EXPECT_TRUE(Frame(owner, kLoop, 5002));
    EXPECT_FALSE(Frame(owner, kLoader, 5003));
}

}  // namespace
