// Overrides of a replaceable table nest: each puts back exactly what it found, entries another
// override made included, and each replacement reaches its own fake.
#include "seam/scoped_override.hpp"

#include <gtest/gtest.h>

#include "loaded_settings.hpp"
#include "src/platform/platform.hpp"

namespace {

void SleepNot(std::uint32_t) {}

platform::Api WithSleep(void (*sleep)(std::uint32_t)) {
    platform::Api api = platform::ApiOverride::Current();
    api.sleepMs = sleep;
    return api;
}

TEST(ScopedOverride, ARecorderInsideATestsOverrideLeavesItsEntriesInPlace) {
    {
        const platform::ApiOverride test(WithSleep(&SleepNot));
        {
            const MessageBoxRecorder recorder;
            EXPECT_EQ(platform::Platform().sleepMs, &SleepNot);
            platform::Platform().messageBox("text", "caption", 0x10);
            EXPECT_EQ(MessageBoxRecorder::calls().size(), 1u);
        }
        EXPECT_EQ(platform::Platform().sleepMs, &SleepNot) << "the recorder wiped the test's entry";
        EXPECT_EQ(platform::Platform().messageBox, platform::SystemApi().messageBox);
    }
    EXPECT_EQ(platform::Platform().sleepMs, platform::SystemApi().sleepMs);
}

TEST(ScopedOverride, AnOverrideInsideARecorderKeepsTheRecorder) {
    const MessageBoxRecorder recorder;
    {
        const platform::ApiOverride test(WithSleep(&SleepNot));
        platform::Platform().messageBox("inner", "caption", 0);
    }
    platform::Platform().messageBox("outer", "caption", 0);
    ASSERT_EQ(MessageBoxRecorder::calls().size(), 2u);
    EXPECT_EQ(MessageBoxRecorder::calls()[1].text, "outer");
    EXPECT_EQ(platform::Platform().sleepMs, platform::SystemApi().sleepMs);
}

// A fake counting the sleeps asked of it.
struct SleepCounter {
    int sleeps = 0;
    static void Sleep(std::uint32_t) { ++platform::ApiOverride::FakeInUse<SleepCounter>().sleeps; }
};

TEST(ScopedOverride, EachReplacementReachesTheInnermostFakeOfItsType) {
    SleepCounter outer;
    const platform::ApiOverride outerOverride(WithSleep(&SleepCounter::Sleep), outer);
    platform::Platform().sleepMs(0);
    {
        SleepCounter inner;
        const platform::ApiOverride innerOverride(WithSleep(&SleepCounter::Sleep), inner);
        {
            // A fake of another type on the same table leaves this one's in place.
            const MessageBoxRecorder recorder;
            platform::Platform().sleepMs(0);
        }
        platform::Platform().sleepMs(0);
        EXPECT_EQ(inner.sleeps, 2);
    }
    platform::Platform().sleepMs(0);
    EXPECT_EQ(outer.sleeps, 2);
}

}  // namespace
