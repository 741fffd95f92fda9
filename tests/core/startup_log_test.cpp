// The log's lines for each start-up outcome, and the log file's own rules: rewritten at each
// start, added to only after a failure, kept below its size limit, and given up on quietly
// when it cannot be written (made to fail through the platform table).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "src/platform.hpp"
#include "src/plugin_log.hpp"
#include "src/startup_log.hpp"
#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

const std::string kNameLine = std::string("Chromyx Cars ") + CHROMYX_VERSION + "\n";

StartupFacts ServedFacts() {
    StartupFacts facts;
    facts.hostBuild = 1001;
    facts.buildServed = true;
    facts.callSite = injector::attach_outcome::attached;
    facts.workerStarted = true;
    facts.settingsPath = "C:\\Games\\Host\\ChromyxCars.ini";
    facts.logPath = "C:\\Games\\Host\\ChromyxCars.log";
    return facts;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

TEST(StartupLogText, AServedStart) {
    EXPECT_EQ(StartupLogText(ServedFacts()),
              kNameLine +
                  "Host build: 1001, served\n"
                  "Call site 0x53E981: diverted\n"
                  "Settings file C:\\Games\\Host\\ChromyxCars.ini: found\n"
                  "Values in force: ENABLE=false DELAY=250 INDEX=9 ADD=69 SUB=81 TOGGLE=82\n"
                  "Colour worker: started\n"
                  "This log: C:\\Games\\Host\\ChromyxCars.log\n");
}

// Each outcome changes one line of the served start, at its place.
TEST(StartupLogText, EachOutcomeHasItsLine) {
    const struct {
        const char* name;
        void (*change)(StartupFacts&);
        std::size_t line;
        std::string text;
    } cases[] = {
        {"recognised, not served",
         [](StartupFacts& f) { f.hostBuild = 3200, f.buildServed = false; }, 1,
         "Host build: 3200, not served"},
        {"no build", [](StartupFacts& f) { f.hostBuild = 0, f.buildServed = false; }, 1,
         "Host build: none matched, not served"},
        {"not tried", [](StartupFacts& f) { f.callSite = injector::attach_outcome::not_tried; }, 2,
         "Call site 0x53E981: not diverted, build not served"},
        {"empty hook",
         [](StartupFacts& f) { f.callSite = injector::attach_outcome::empty_functor; }, 2,
         "Call site 0x53E981: not diverted, empty functor"},
        {"not a CALL",
         [](StartupFacts& f) { f.callSite = injector::attach_outcome::not_a_relative_call; }, 2,
         "Call site 0x53E981: not diverted, not a five-byte CALL"},
        {"unreadable",
         [](StartupFacts& f) { f.callSite = injector::attach_outcome::unreadable_site; }, 2,
         "Call site 0x53E981: not diverted, unreadable site"},
        {"protection",
         [](StartupFacts& f) { f.callSite = injector::attach_outcome::protection_refused; }, 2,
         "Call site 0x53E981: not diverted, protection refused"},
        {"written fresh",
         [](StartupFacts& f) { f.settingsFile = SettingsFileState::kWrittenFresh; }, 3,
         "Settings file C:\\Games\\Host\\ChromyxCars.ini: not found, written fresh with the "
         "defaults"},
        {"not written", [](StartupFacts& f) { f.settingsFile = SettingsFileState::kNotWritten; }, 3,
         "Settings file C:\\Games\\Host\\ChromyxCars.ini: not found, could not be written; "
         "defaults in force"},
        {"a folder", [](StartupFacts& f) { f.settingsFile = SettingsFileState::kFolder; }, 3,
         "Settings file C:\\Games\\Host\\ChromyxCars.ini: is a folder, not a file; defaults in "
         "force and no change is saved (rename or remove that folder)"},
        {"values", [](StartupFacts& f) { f.values = {true, -5, 17, 107, 109, 0}; }, 4,
         "Values in force: ENABLE=true DELAY=-5 INDEX=17 ADD=107 SUB=109 TOGGLE=0"},
        {"no worker", [](StartupFacts& f) { f.workerStarted = false; }, 5,
         "Colour worker: not started (thread creation failed); no colours change this session"},
    };
    const std::vector<std::string> served = Lines(StartupLogText(ServedFacts()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupFacts facts = ServedFacts();
        c.change(facts);
        std::vector<std::string> expected = served;
        expected[c.line] = c.text;
        EXPECT_EQ(Lines(StartupLogText(facts)), expected);
    }
}

TEST(StartupLogText, ReplacedValuesFollowTheValuesInForceWithTheTextFound) {
    StartupFacts facts = ServedFacts();
    facts.replaced = {{"ENABLE", "True"}, {"DELAY", "soon"}, {"SUB", ""}, {"ADD", "\"\\\xB2\t"}};
    const std::vector<std::string> lines = Lines(StartupLogText(facts));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5],
              "ENABLE: \"True\" is neither true nor false; its default false is in force");
    EXPECT_EQ(lines[6], "DELAY: \"soon\" is not a whole number; its default 250 is in force");
    EXPECT_EQ(lines[7], "SUB: \"\" is not a whole number; its default 81 is in force");
    EXPECT_EQ(lines[8],
              "ADD: \"\\x22\\x5C\\xB2\\x09\" is not a whole number; its default 69 is in force");
    EXPECT_EQ(lines[9], "Colour worker: started");
}

// Every value replaced, each with 31 bytes that must be escaped: still ASCII, and the log
// still far below its limit on disk, with room left for failures.
TEST(StartupLogText, TheLongestStartStaysASCIIAndSmall) {
    StartupFacts facts = ServedFacts();
    facts.hostBuild = -2147483647 - 1;
    facts.values = {
        true, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1};
    for (const char* key : {"ENABLE", "DELAY", "INDEX", "ADD", "SUB", "TOGGLE"}) {
        facts.replaced.push_back({key, std::string(31, '\xFF')});
    }
    const std::string text = StartupLogText(facts);
    for (const char c : text) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    }
    EXPECT_LT(text.size() + Lines(text).size(), kLogSizeLimit / 2);
}

// The platform's file calls, counted and made to fail on request.
class LogFile : public ::testing::Test {
  protected:
    LogFile() {
        instance_ = this;
        platform::Api& api = platform::Platform();
        api.openTextFile = [](const char* path, bool append) -> void* {
            ++instance_->opens;
            if (instance_->failOpen) return nullptr;
            return platform::SystemApi().openTextFile(path, append);
        };
        api.writeFile = [](void* file, const char* bytes, std::uint32_t size) {
            if (!instance_->failWrite) return platform::SystemApi().writeFile(file, bytes, size);
            platform::SystemApi().writeFile(file, bytes, size / 2);
            return false;
        };
    }
    ~LogFile() override { platform::Platform() = platform::SystemApi(); }

    static std::string Log() { return support::ReadWholeFile("ChromyxCars.log").value_or(""); }

    TempCurrentDirectory dir;
    PluginLog log;
    int opens = 0;
    bool failOpen = false;
    bool failWrite = false;

  private:
    static inline LogFile* instance_ = nullptr;
};

TEST_F(LogFile, EachStartReplacesTheFileAndFailuresAddLines) {
    ASSERT_TRUE(log.Start("first\nstart\n"));
    log.Add("a failure");
    EXPECT_EQ(Log(), "first\r\nstart\r\na failure\r\n");

    PluginLog next;
    ASSERT_TRUE(next.Start("second\n"));
    EXPECT_EQ(Log(), "second\r\n");
    EXPECT_EQ(opens, 3);  // one per start, one per line added
}

// The worker writes the start; a chord's failure on the host's thread may come first.
TEST_F(LogFile, ALineAddedBeforeTheStartGoesOutWithIt) {
    log.Add("an early failure");
    EXPECT_EQ(opens, 0);
    ASSERT_TRUE(log.Start("start\n"));
    EXPECT_EQ(Log(), "start\r\nan early failure\r\n");
    EXPECT_EQ(opens, 1);
}

TEST_F(LogFile, PastItsLimitTheLogSaysSoOnceAndTakesNoMoreLines) {
    ASSERT_TRUE(log.Start("start\n"));
    const std::string line(99, 'x');
    for (int i = 0; i < 100; ++i) log.Add(line);
    const std::string text = Log();
    EXPECT_LT(text.size(), kLogSizeLimit);
    EXPECT_GT(text.size(), kLogSizeLimit - 101 - 41);  // the lines filled it
    const std::string full = "Log full: later failures are not logged\r\n";
    EXPECT_EQ(text.substr(text.size() - full.size()), full);
    EXPECT_EQ(text.find(full), text.size() - full.size());
    const int opensWhenFull = opens;
    log.Add(line);
    EXPECT_EQ(opens, opensWhenFull);
    EXPECT_EQ(Log(), text);
}

TEST_F(LogFile, ALogThatCannotBeWrittenIsGivenUpQuietly) {
    const struct {
        const char* name;
        bool failOpen;
        bool failWrite;
    } cases[] = {{"open fails", true, false}, {"write fails", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failOpen = c.failOpen;
        failWrite = c.failWrite;
        opens = 0;
        PluginLog failing;
        EXPECT_FALSE(failing.Start("start\n"));
        EXPECT_FALSE(failing.writable());
        failing.Add("a failure");
        failing.Add("another");
        EXPECT_EQ(opens, 1) << "no retry";
        EXPECT_EQ(::GetFileAttributesA("ChromyxCars.log"), INVALID_FILE_ATTRIBUTES)
            << "no partial log";
    }
}

// A log that was written at start but fails later (the disk filled up) stops taking lines.
TEST_F(LogFile, AFailedAddStopsTheLog) {
    ASSERT_TRUE(log.Start("start\n"));
    failOpen = true;
    log.Add("lost");
    failOpen = false;
    log.Add("not tried");
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(Log(), "start\r\n");
}

}  // namespace
