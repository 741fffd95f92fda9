// The key chords' messages and write-backs, with the platform's key state, profile writes and
// the host's help text replaced: each write-back can be made to fail on purpose.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "game/host_functions.hpp"
#include "src/chromyx_cars.hpp"
#include "src/platform/platform.hpp"
#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

constexpr int kIndex = 9;
constexpr int kToggle = 82;
constexpr int kAdd = 69;
constexpr int kSub = 81;
constexpr platform::SystemError kSharingViolation = 32;

class KeyControls : public ::testing::Test {
  protected:
    // One frame with these keys down, then one with all keys up.
    void Press(std::set<int> keys) {
        down = std::move(keys);
        cars.HandleKeys();
        down.clear();
        cars.HandleKeys();
    }

    TempCurrentDirectory dir;  // the settings file the chords write
    ChromyxCars cars{ChromyxCars::NotStarted{}};
    std::set<int> down;
    bool writeSucceeds = true;
    int saves = 0;              // write-backs tried
    int savesThatSucceed = -1;  // when not -1: the later write-backs fail as when refused
    // The CHROMYX values in the settings file.
    static std::string Saved() {
        char enable[32] = {};
        char delay[32] = {};
        ::GetPrivateProfileStringA("CHROMYX", "ENABLE", "-", enable, 32, ".\\ChromyxCars.ini");
        ::GetPrivateProfileStringA("CHROMYX", "DELAY", "-", delay, 32, ".\\ChromyxCars.ini");
        return std::string("ENABLE=") + enable + " DELAY=" + delay;
    }
    std::vector<std::string> helps;
    std::vector<int> asked;  // the key codes whose state was asked, in order

  private:
    static KeyControls& Test() { return platform::ApiOverride::FakeInUse<KeyControls>(); }

    static platform::Api TestApi() {
        platform::Api api = platform::ApiOverride::Current();
        api.getKeyState = &KeyState;
        // The write-back's files (not the log's), refused as another program's lock refuses
        // them.
        api.openFile = [](const wchar_t* path, platform::FileOpen how,
                          platform::FileHandle& file) -> platform::SystemError {
            file = nullptr;
            if (how == platform::FileOpen::kRead) ++Test().saves;
            const bool settingsFile = how == platform::FileOpen::kRead ||
                                      how == platform::FileOpen::kCreateNew ||
                                      how == platform::FileOpen::kUpdate;
            const bool refused = !Test().writeSucceeds || (Test().savesThatSucceed >= 0 &&
                                                           Test().saves > Test().savesThatSucceed);
            if (settingsFile && refused) return kSharingViolation;
            return platform::SystemApi().openFile(path, how, file);
        };
        return api;
    }
    static game::HostInterface TestHost() {
        game::HostInterface host = game::HostOverride::Current();
        host.showHelpText = [](const char* text, std::int32_t, std::int32_t, std::int32_t) {
            game::HostOverride::FakeInUse<KeyControls>().helps.push_back(text);
            return 0;
        };
        return host;
    }

    static std::int16_t KeyState(int key) {
        Test().asked.push_back(key);
        return Test().down.count(key) != 0 ? -128 : 0;
    }

    platform::ApiOverride api_{TestApi(), *this};
    game::HostOverride host_{TestHost(), *this};
};

TEST_F(KeyControls, AFailedWriteBackStillActsAndSaysItWasNotSaved) {
    const struct {
        const char* chord;
        bool enabledBefore;
        std::set<int> keys;
        bool enabledAfter;
        std::int32_t delayAfter;
        std::string write;
        std::string help;      // when saved
        std::string notSaved;  // when not: one colour code per text
    } cases[] = {
        {"off",
         true,
         {kIndex, kToggle},
         false,
         250,
         "CHROMYX/ENABLE=false",
         "Chromyx Cars: ~r~DISABLED",
         "Chromyx Cars: ~r~DISABLED (not saved)"},
        {"on",
         false,
         {kIndex, kToggle},
         true,
         250,
         "CHROMYX/ENABLE=true",
         "Chromyx Cars: ~g~ENABLED",
         "Chromyx Cars: ~g~ENABLED ~r~(not saved)"},
        {"add",
         true,
         {kIndex, kAdd},
         true,
         300,
         "CHROMYX/DELAY=300",
         "Color change delay: ~g~300",
         "Color change delay: ~g~300 ~r~(not saved)"},
        {"sub",
         true,
         {kIndex, kSub},
         true,
         200,
         "CHROMYX/DELAY=200",
         "Color change delay: ~r~200",
         "Color change delay: ~r~200 (not saved)"},
    };
    for (const auto& c : cases) {
        // Failing first: the saved run then writes the value that failed, and nothing is due
        // for the next case.
        for (const bool succeeds : {false, true}) {
            SCOPED_TRACE(std::string(c.chord) + (succeeds ? ", saved" : ", not saved"));
            cars.enabled = c.enabledBefore;
            cars.delayMs = 250;
            writeSucceeds = succeeds;
            support::WriteWholeFile("ChromyxCars.ini", std::string("[CHROMYX]\r\nENABLE=") +
                                                           (c.enabledBefore ? "true" : "false") +
                                                           "\r\nDELAY=250\r\n");
            const std::string before = Saved();
            saves = 0;
            helps.clear();
            Press(c.keys);
            EXPECT_EQ(cars.enabled, c.enabledAfter);
            EXPECT_EQ(cars.delayMs, c.delayAfter);
            EXPECT_EQ(saves, 1);
            const std::string saved =
                c.write.find("ENABLE") != std::string::npos
                    ? c.write.substr(8) + " " + before.substr(before.find("DELAY"))
                    : before.substr(0, before.find(' ')) + " " + c.write.substr(8);
            EXPECT_EQ(Saved(), succeeds ? saved : before);
            EXPECT_EQ(helps, std::vector<std::string>{succeeds ? c.help : c.notSaved});
        }
    }
}

// The rules in their order, each condition tested left to right up to the first that fails,
// and every key condition asking for the key's state anew.
TEST_F(KeyControls, AsksForTheKeysInTheRulesOrder) {
    const struct {
        const char* name;
        std::set<int> keys;
        bool enabled;
        std::vector<int> asked;
    } cases[] = {
        {"nothing pressed",
         {},
         false,
         {kIndex, kIndex, kIndex, kToggle, kIndex, kIndex, kAdd, kIndex, kIndex, kSub}},
        {"INDEX held alone",
         {kIndex},
         true,
         {kIndex, kToggle, kIndex, kToggle, kIndex, kIndex, kAdd, kIndex, kIndex, kSub, kIndex}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cars.enabled = c.enabled;
        down = c.keys;
        asked.clear();
        cars.HandleKeys();
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(helps.empty());
    }
}

// Each chord's notice follows its own write: one failing write does not mark the next chord.
TEST_F(KeyControls, TheNoticeFollowsEachChordsOwnWrite) {
    cars.enabled = false;
    writeSucceeds = false;
    down = {kIndex, kToggle, kAdd};  // switches on, then ADD acts in the same frame
    cars.HandleKeys();
    writeSucceeds = true;
    down = {kIndex, kSub};
    cars.HandleKeys();
    EXPECT_EQ(helps, (std::vector<std::string>{"Chromyx Cars: ~g~ENABLED ~r~(not saved)",
                                               "Color change delay: ~g~300 ~r~(not saved)",
                                               "Color change delay: ~r~250"}));
}

// The log learns which change the file did not take, and when a later change saved it; a
// change saved at once adds nothing.
TEST_F(KeyControls, AFailedWriteBackAddsALineToTheLog) {
    ASSERT_TRUE(cars.log.Start("start\n"));
    Press({kIndex, kToggle});
    writeSucceeds = false;
    Press({kIndex, kAdd});
    Press({kIndex, kToggle});
    writeSucceeds = true;
    Press({kIndex, kToggle});
    EXPECT_EQ(support::ReadWholeFile("ChromyxCars.log"),
              "start\r\n"
              "Not saved: DELAY=300 (another program has the settings file open; close it); it "
              "will be written with the next change that saves\r\n"
              "Not saved: ENABLE=false (another program has the settings file open; close it); "
              "it will be written with the next change that saves\r\n"
              "Saved now: DELAY=300, which was not saved before\r\n");
}

// A value the file did not take stays due: the next change that saves, from any chord, writes
// it too, with the value in force then. A value saved by its own later change is due no more.
TEST_F(KeyControls, AValueNotSavedIsWrittenWithTheNextChangeThatSaves) {
    const struct {
        const char* name;
        std::vector<std::set<int>> failing;  // pressed while every write fails
        std::vector<std::set<int>> saving;   // pressed after
        std::vector<std::string> writes;     // the saves of the saving presses, in order
        std::string values;                  // ENABLE and DELAY in the file at the end
    } cases[] = {
        {"toggle, then a delay change",
         {{kIndex, kToggle}},
         {{kIndex, kSub}},
         {"DELAY=200", "ENABLE=true"},
         "ENABLE=true DELAY=200"},
        {"a delay change, then the toggle",
         {{kIndex, kToggle}, {kIndex, kAdd}},  // the toggle fails too
         {{kIndex, kToggle}},
         {"ENABLE=false", "DELAY=300"},
         "ENABLE=false DELAY=300"},
        {"a delay change, then another",
         {{kIndex, kToggle}, {kIndex, kAdd}},
         {{kIndex, kAdd}},
         {"DELAY=350", "ENABLE=true"},
         "ENABLE=true DELAY=350"},
        {"both, then two saving changes",
         {{kIndex, kToggle}, {kIndex, kSub}},
         {{kIndex, kSub}, {kIndex, kSub}},
         {"DELAY=150", "ENABLE=true", "DELAY=100"},
         "ENABLE=true DELAY=100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(support::WriteWholeFile("ChromyxCars.ini",
                                            "[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n"));
        cars.enabled = false;
        cars.delayMs = 250;
        cars.enableDue = cars.delayDue = false;
        writeSucceeds = false;
        for (const std::set<int>& keys : c.failing) Press(keys);
        saves = 0;
        writeSucceeds = true;
        for (const std::set<int>& keys : c.saving) Press(keys);
        EXPECT_EQ(saves, static_cast<int>(c.writes.size()));
        EXPECT_EQ(support::ReadWholeFile("ChromyxCars.ini"),
                  "[CHROMYX]\r\n" + c.values.substr(0, c.values.find(' ')) + "\r\n" +
                      c.values.substr(c.values.find(' ') + 1) + "\r\n");
        EXPECT_FALSE(cars.enableDue);
        EXPECT_FALSE(cars.delayDue);
    }
}

// A due value whose own save fails again, after the chord's own change saved, stays due: no
// "Saved now" for a value never written, and the next change that saves writes it.
TEST_F(KeyControls, ADueValueWhoseSaveFailsAgainStaysDue) {
    ASSERT_TRUE(cars.log.Start("start\n"));
    ASSERT_TRUE(
        support::WriteWholeFile("ChromyxCars.ini", "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n"));
    cars.enabled = true;
    cars.delayMs = 250;
    writeSucceeds = false;
    Press({kIndex, kAdd});
    writeSucceeds = true;
    saves = 0;
    savesThatSucceed = 1;  // the chord's own save only
    Press({kIndex, kToggle});
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(cars.delayDue);
    EXPECT_EQ(Saved(), "ENABLE=false DELAY=250");
    savesThatSucceed = -1;
    Press({kIndex, kToggle});
    EXPECT_FALSE(cars.delayDue);
    EXPECT_EQ(Saved(), "ENABLE=true DELAY=300");
    EXPECT_EQ(helps,
              (std::vector<std::string>{"Color change delay: ~g~300 ~r~(not saved)",
                                        "Chromyx Cars: ~r~DISABLED", "Chromyx Cars: ~g~ENABLED"}));
    EXPECT_EQ(support::ReadWholeFile("ChromyxCars.log"),
              "start\r\n"
              "Not saved: DELAY=300 (another program has the settings file open; close it); it "
              "will be written with the next change that saves\r\n"
              "Saved now: DELAY=300, which was not saved before\r\n");
}

// Without a worker, switching on still flips and saves ENABLE but says that nothing will
// cycle; everything else reads as usual.
TEST_F(KeyControls, SwitchingOnWithoutAWorkerSaysCyclingIsUnavailable) {
    cars.startup.cyclingUnavailable = true;
    Press({kIndex, kToggle});
    Press({kIndex, kAdd});
    Press({kIndex, kSub});
    Press({kIndex, kToggle});
    writeSucceeds = false;
    Press({kIndex, kToggle});
    EXPECT_TRUE(cars.enabled);
    EXPECT_EQ(saves, 5);
    EXPECT_EQ(Saved(), "ENABLE=false DELAY=250");  // all saved but the last
    EXPECT_EQ(helps, (std::vector<std::string>{
                         "Chromyx Cars: ~r~CYCLING UNAVAILABLE THIS SESSION",
                         "Color change delay: ~g~300",
                         "Color change delay: ~r~250",
                         "Chromyx Cars: ~r~DISABLED",
                         "Chromyx Cars: ~r~CYCLING UNAVAILABLE THIS SESSION (not saved)",
                     }));
}

}  // namespace
