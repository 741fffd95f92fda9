#include "src/settings/settings.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loaded_settings.hpp"
#include "src/chromyx_cars.hpp"
#include "src/platform/platform.hpp"
#include "temp_directory.hpp"
#include "tests/support/default_settings_file.hpp"
#include "tests/support/scratch_directory.hpp"

using support::ReadWholeFile;
using support::WriteWholeFile;

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    static SettingsValues Load() { return LoadSettingsHere(); }
    static const std::vector<MessageBoxRecorder::Call>& messageBoxes() {
        return MessageBoxRecorder::calls();
    }

    // A settings file whose CHROMYX section holds the given ENABLE and DELAY lines.
    static std::string FileWith(const std::string& enableLine, const std::string& delayLine) {
        return "[CHROMYX]\r\n" + enableLine + "\r\n" + delayLine + "\r\n[KEYCODES]\r\nINDEX=9\r\n";
    }

    MessageBoxRecorder messageBoxRecorder;
    TempCurrentDirectory dir;
};

// A settings file the system will not let us look at (its attributes cannot be read) may well
// be there: it is never taken for missing, so neither the start nor a save writes over it.
TEST_F(SettingsFile, AFileThatCannotBeLookedAtIsNeverReplaced) {
    const std::string own = "[CHROMYX]\r\nENABLE=true\r\nDELAY=40\r\n";
    ASSERT_TRUE(WriteWholeFile("ChromyxCars.ini", own));
    platform::Api api = platform::ApiOverride::Current();
    api.pathKind = [](const wchar_t* /*path*/) { return platform::PathKind::kUnknown; };
    api.openFile = [](const wchar_t* path, platform::FileOpen how,
                      platform::FileHandle& file) -> platform::SystemError {
        file = nullptr;
        if (how == platform::FileOpen::kRead) return ERROR_ACCESS_DENIED;
        return platform::SystemApi().openFile(path, how, file);
    };
    const platform::ApiOverride unknown(api);
    EXPECT_EQ(LoadSettingsFile(kSettingsPath).file, SettingsFileState::kFound);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(SaveDelay(kSettingsPath, 75), platform::SystemError{ERROR_ACCESS_DENIED});
    EXPECT_EQ(SaveEnabled(kSettingsPath, false), platform::SystemError{ERROR_ACCESS_DENIED});
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), own);
    EXPECT_EQ(support::FileNamesIn("."), std::vector<std::string>{"ChromyxCars.ini"});
}

TEST_F(SettingsFile, MissingFileIsCreatedWithExactDefaultsAndDefaultsLoad) {
    EXPECT_EQ(Load(), kDefaultSettings);
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), kExpectedDefaultSettingsFile);
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(SettingsFile, ExistingFileIsNeverRewrittenByTheLoad) {
    const std::string own = "; mine\r\n[CHROMYX]\r\nENABLE=true\r\nDELAY=40\r\n";
    WriteWholeFile("ChromyxCars.ini", own);
    EXPECT_EQ(Load(), (SettingsValues{true, 40, 9, 69, 81, 82}));
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), own);
}

TEST_F(SettingsFile, FileWithoutSectionsKeepsItsBytesAndGivesDefaults) {
    for (const std::string content :
         {"", "; only a comment\r\n; and another\r\n", "[OTHER]\r\nENABLE=true\r\nDELAY=5\r\n"}) {
        WriteWholeFile("ChromyxCars.ini", content);
        EXPECT_EQ(Load(), kDefaultSettings) << content;
        EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), content);
    }
}

TEST_F(SettingsFile, OnlyExactlyTrueSwitchesCyclingOn) {
    const struct {
        const char* value;
        bool enabled;
    } cases[] = {{"true", true}, {"True", false},  {"TRUE", false},  {"tRuE", false},
                 {"1", false},   {"yes", false},   {"on", false},    {"false", false},
                 {"", false},    {"trueX", false}, {"true1", false}, {"tru", false}};
    for (const auto& c : cases) {
        WriteWholeFile("ChromyxCars.ini", FileWith(std::string("ENABLE=") + c.value, "DELAY=250"));
        EXPECT_EQ(Load().enabled, c.enabled) << "ENABLE=" << c.value;
    }
}

// A file in UTF-16 (as Notepad saves "Unicode") holds letters the ANSI code page has not:
// they are read as "?", never as the ASCII look-alikes of its best fit, so full-width "true"
// and digits are not taken for the real ones, and the log shows what could not be used.
TEST_F(SettingsFile, LettersTheCodePageCannotHoldAreNeverReadAsLookAlikes) {
    const std::wstring text =
        L"\xFEFF[CHROMYX]\r\nENABLE=\xFF54\xFF52\xFF55\xFF45\r\nDELAY=\xFF11\xFF10\r\n";
    std::string bytes;
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    WriteWholeFile("ChromyxCars.ini", bytes);
    const SettingsLoad load = LoadSettingsFile(kSettingsPath);
    EXPECT_EQ(load.values, kDefaultSettings);
    ASSERT_EQ(load.replaced.size(), 2u);
    EXPECT_EQ(load.replaced[0].found, "????");
    EXPECT_EQ(load.replaced[1].found, "??");
}

TEST_F(SettingsFile, DelayFormsAndInvalidValues) {
    const struct {
        std::string value;
        std::int32_t delayMs;
    } cases[] = {
        {"250", 250},
        {"100ms", 100},
        {"0100", 100},
        {"+250", 250},
        {"-50", -50},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Invalid: the key's default.
        {"", 250},
        {"ms100", 250},
        {"-", 250},
        {"+-5", 250},
        {"2147483648", 250},
        {"-2147483649", 250},
        {"99999999999999999999", 250},
        // Only the first 31 characters count: the 32nd digit is never seen.
        {std::string(30, '0') + "75", 7},
        {std::string(31, '0') + "123456789", 0},
    };
    for (const auto& c : cases) {
        WriteWholeFile("ChromyxCars.ini", FileWith("ENABLE=false", "DELAY=" + c.value));
        EXPECT_EQ(Load().delayMs, c.delayMs) << "DELAY=" << c.value;
    }
}

TEST_F(SettingsFile, InvalidKeyDoesNotStopTheRemainingKeys) {
    WriteWholeFile("ChromyxCars.ini",
                   "[CHROMYX]\r\nENABLE=true\r\nDELAY=soon\r\n"
                   "[KEYCODES]\r\nINDEX=\r\nADD=70\r\nSUB=99999999999\r\nTOGGLE=0x20\r\n");
    EXPECT_EQ(Load(), (SettingsValues{true, 250, 9, 70, 81, 0}));
}

// What the start-up log is told: which values fell back to their default, why, and the text
// found; and which numbers were read from only the start of their text.
TEST_F(SettingsFile, LoadRecordsEveryValueReplacedByItsDefault) {
    WriteWholeFile("ChromyxCars.ini",
                   "[CHROMYX]\r\nENABLE=True\r\nDELAY=soon\r\n"
                   "[KEYCODES]\r\nINDEX=\r\nADD=70\r\nSUB=99999999999\r\nTOGGLE=0x20\r\n");
    const SettingsLoad load = LoadSettingsFile(kSettingsPath);
    EXPECT_EQ(load.file, SettingsFileState::kFound);
    EXPECT_EQ(load.values, (SettingsValues{false, 250, 9, 70, 81, 0}));
    std::vector<std::string> replaced;
    for (const ReplacedValue& value : load.replaced) {
        const char* why = value.why == ReplacedValue::Why::kTooLarge   ? " too large"
                          : value.why == ReplacedValue::Why::kTooSmall ? " too small"
                                                                       : "";
        replaced.push_back(std::string(value.key) + "=" + value.found + why);
    }
    // TOGGLE=0x20 reads as 0: a number, so not replaced, but only partly read.
    EXPECT_EQ(replaced, (std::vector<std::string>{"ENABLE=True", "DELAY=soon",
                                                  "INDEX=", "SUB=99999999999 too large"}));
    ASSERT_EQ(load.partlyRead.size(), 1u);
    EXPECT_STREQ(load.partlyRead[0].key, "TOGGLE");
    EXPECT_EQ(load.partlyRead[0].found, "0x20");
    EXPECT_EQ(load.partlyRead[0].value, 0);
    EXPECT_EQ(load.partlyRead[0].readLength, 1u);
}

TEST_F(SettingsFile, NumbersReadFromTheStartOfTheirTextAreRecorded) {
    const struct {
        const char* delay;
        std::int32_t value;
        std::size_t readLength;  // 0: read whole, not recorded
    } cases[] = {
        {"1e3", 1, 1},   {"0x10", 0, 1},   {"100ms", 100, 3}, {"-5 s", -5, 2}, {"250", 250, 0},
        {"-50", -50, 0}, {"0100", 100, 0}, {"+7", 7, 0},      {"12.5", 12, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        WriteWholeFile("ChromyxCars.ini",
                       FileWith("ENABLE=false", std::string("DELAY=") + c.delay));
        const SettingsLoad load = LoadSettingsFile(kSettingsPath);
        EXPECT_EQ(load.values.delayMs, c.value);
        EXPECT_TRUE(load.replaced.empty());
        if (c.readLength == 0) {
            EXPECT_TRUE(load.partlyRead.empty());
            continue;
        }
        ASSERT_EQ(load.partlyRead.size(), 1u);
        EXPECT_STREQ(load.partlyRead[0].key, "DELAY");
        EXPECT_EQ(load.partlyRead[0].value, c.value);
        EXPECT_EQ(load.partlyRead[0].found, c.delay);
        EXPECT_EQ(load.partlyRead[0].readLength, c.readLength);
    }
}

TEST_F(SettingsFile, NumbersBeyond32BitsAreRecordedAsTooLargeOrTooSmall) {
    const struct {
        const char* delay;
        ReplacedValue::Why why;
    } cases[] = {
        {"2147483648", ReplacedValue::Why::kTooLarge},
        {"99999999999ms", ReplacedValue::Why::kTooLarge},
        {"-2147483649", ReplacedValue::Why::kTooSmall},
        {"ms", ReplacedValue::Why::kUnusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        WriteWholeFile("ChromyxCars.ini",
                       FileWith("ENABLE=false", std::string("DELAY=") + c.delay));
        const SettingsLoad load = LoadSettingsFile(kSettingsPath);
        EXPECT_EQ(load.values.delayMs, 250);
        ASSERT_EQ(load.replaced.size(), 1u);
        EXPECT_EQ(load.replaced[0].why, c.why);
        EXPECT_TRUE(load.partlyRead.empty());
    }
}

TEST_F(SettingsFile, MissingKeysAndPlainValuesAreNotReportedAsReplaced) {
    for (const std::string content :
         {"", "[CHROMYX]\r\nENABLE=false\r\n", "[CHROMYX]\r\nENABLE=true\r\nDELAY=-5\r\n"}) {
        WriteWholeFile("ChromyxCars.ini", content);
        const SettingsLoad load = LoadSettingsFile(kSettingsPath);
        EXPECT_TRUE(load.replaced.empty()) << content;
        EXPECT_TRUE(load.partlyRead.empty()) << content;
    }
    ASSERT_TRUE(::DeleteFileA("ChromyxCars.ini"));
    const SettingsLoad fresh = LoadSettingsFile(kSettingsPath);
    EXPECT_EQ(fresh.file, SettingsFileState::kWrittenFresh);
    EXPECT_TRUE(fresh.replaced.empty());
    EXPECT_EQ(LoadSettingsFile(kSettingsPath).file, SettingsFileState::kFound);
}

TEST_F(SettingsFile, CustomKeyCodesLoad) {
    WriteWholeFile("ChromyxCars.ini",
                   "[KEYCODES]\r\nINDEX=17\r\nADD=107\r\nSUB=109\r\nTOGGLE=-3\r\n");
    EXPECT_EQ(Load(), (SettingsValues{false, 250, 17, 107, 109, -3}));
}

TEST_F(SettingsFile, WriteBacksChangeOnlyTheirValue) {
    Load();  // the default file
    const std::string before = ReadWholeFile("ChromyxCars.ini").value_or("");
    const auto expectOnlyLineChanged = [&](const std::string& from, const std::string& to) {
        std::string expected = before;
        expected.replace(expected.find(from), from.size(), to);
        EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), expected);
    };

    EXPECT_EQ(SaveEnabled(kSettingsPath, true), platform::kNoError);
    expectOnlyLineChanged("ENABLE=false", "ENABLE=true");
    EXPECT_TRUE(Load().enabled);
    EXPECT_EQ(SaveEnabled(kSettingsPath, false), platform::kNoError);
    expectOnlyLineChanged("ENABLE=false", "ENABLE=false");
    EXPECT_FALSE(Load().enabled);

    for (std::int32_t delay : {300, -50, 0, 2147483647, -2147483647 - 1}) {
        EXPECT_EQ(SaveDelay(kSettingsPath, delay), platform::kNoError);
        expectOnlyLineChanged("DELAY=250", "DELAY=" + std::to_string(delay));
        EXPECT_EQ(Load().delayMs, delay);
    }
}

TEST_F(SettingsFile, WriteBackCreatesMissingSectionAndKey) {
    WriteWholeFile("ChromyxCars.ini", "; comment\r\n");
    EXPECT_EQ(SaveDelay(kSettingsPath, 75), platform::kNoError);
    EXPECT_EQ(SaveEnabled(kSettingsPath, true), platform::kNoError);
    EXPECT_EQ(Load(), (SettingsValues{true, 75, 9, 69, 81, 82}));
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini").value_or("").rfind("; comment\r\n", 0), 0u);
}

TEST_F(SettingsFile, UnreadableFileCountsAsPresentAndIsNotReplaced) {
    // A directory of that name can be neither read nor replaced.
    ASSERT_TRUE(::CreateDirectoryA("ChromyxCars.ini", nullptr));
    EXPECT_NE(::GetFileAttributesA("ChromyxCars.ini"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Load(), kDefaultSettings);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_NE(::GetFileAttributesA("ChromyxCars.ini") & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// The default file's open, write or close fails (a full disk shows at the write or only at the
// close, when the stream's buffer goes out): the player sees the error box, no partial file
// stays behind, and the next start writes the whole file.
TEST_F(SettingsFile, AFailedDefaultFileWriteShowsTheBoxAndLeavesNoPartialFile) {
    enum Failing { kOpen, kWrite, kClose };
    static Failing failing;
    const struct {
        const char* name;
        Failing failing;
    } cases[] = {{"open", kOpen}, {"write", kWrite}, {"close", kClose}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failing = c.failing;
        {
            platform::Api api = platform::ApiOverride::Current();
            api.openFile = [](const wchar_t* path, platform::FileOpen how,
                              platform::FileHandle& file) -> platform::SystemError {
                if (failing == kOpen) {
                    file = nullptr;
                    return 5;
                }
                return platform::SystemApi().openFile(path, how, file);
            };
            // Half the bytes reach the file, as on a disk that fills up.
            api.writeFile = [](platform::FileHandle file, const char* bytes,
                               std::uint32_t size) -> platform::SystemError {
                if (failing != kWrite) return platform::SystemApi().writeFile(file, bytes, size);
                static_cast<void>(platform::SystemApi().writeFile(file, bytes, size / 2));
                return 112;
            };
            api.closeFile = [](platform::FileHandle file) {
                return platform::SystemApi().closeFile(file) && failing != kClose;
            };
            const platform::ApiOverride failingFiles(api);
            MessageBoxRecorder::calls().clear();

            const SettingsLoad load = LoadSettingsFile(kSettingsPath);
            EXPECT_EQ(load.file, SettingsFileState::kNotWritten);
            EXPECT_EQ(load.values, kDefaultSettings);
            ASSERT_EQ(messageBoxes().size(), 1u);
            EXPECT_EQ(messageBoxes()[0].text, "Failed to create INI file: .\\ChromyxCars.ini");
            EXPECT_EQ(messageBoxes()[0].caption, "Error");
            EXPECT_EQ(messageBoxes()[0].flags, 0x10u);
            EXPECT_EQ(::GetFileAttributesA("ChromyxCars.ini"), INVALID_FILE_ATTRIBUTES);
        }

        // The next start, with a working disk.
        EXPECT_EQ(LoadSettingsFile(kSettingsPath).file, SettingsFileState::kWrittenFresh);
        EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), kExpectedDefaultSettingsFile);
        EXPECT_EQ(messageBoxes().size(), 1u);
        ASSERT_TRUE(::DeleteFileA("ChromyxCars.ini"));
    }
}

TEST(SettingsFileUnwritable, OneErrorBoxThenDefaults) {
    const MessageBoxRecorder recorder;
    char previous[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    // Even root may not create files there.
    ASSERT_TRUE(::SetCurrentDirectoryA("Z:\\sys"));
    const SettingsValues loaded = LoadSettingsHere();
    ::SetCurrentDirectoryA(previous);

    const auto& boxes = MessageBoxRecorder::calls();
    ASSERT_EQ(boxes.size(), 1u);
    // The full path, fixed at the load, so the player knows which folder it is.
    EXPECT_EQ(boxes[0].text, "Failed to create INI file: Z:\\sys\\ChromyxCars.ini");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].flags, 0x10u);
    EXPECT_EQ(loaded, kDefaultSettings);
}

// A write-back goes through a copy beside the file, made to fail here at each of its steps
// through the platform table: the file is as before, the copy gone, and the failing step's
// error comes back. Where the copy cannot be made or cannot take the file's place, the value
// is written in place instead.
class SettingsWriteBack : public ::testing::Test {
  protected:
    enum Step { kNone, kRead, kMakeCopy, kWrite, kWriteCut, kMove, kInPlace };

    static constexpr platform::SystemError kAccessDenied = 5;
    static constexpr platform::SystemError kSharingViolation = 32;
    static constexpr platform::SystemError kDiskFull = 112;
    std::vector<Step> failing_;
    platform::SystemError moveError_ = kAccessDenied;
    platform::FileHandle copy_ = nullptr;
    platform::FileHandle inPlace_ = nullptr;
    TempCurrentDirectory dir;

    bool Fails(Step step) const {
        return std::find(failing_.begin(), failing_.end(), step) != failing_.end();
    }

  private:
    static SettingsWriteBack& Test() {
        return platform::ApiOverride::FakeInUse<SettingsWriteBack>();
    }

    static platform::Api FailingSteps() {
        platform::Api api = platform::ApiOverride::Current();
        api.openFile = [](const wchar_t* path, platform::FileOpen how,
                          platform::FileHandle& file) -> platform::SystemError {
            file = nullptr;
            // As another program's lock makes reading the file fail.
            if (how == platform::FileOpen::kRead && Test().Fails(kRead)) return kSharingViolation;
            // As a folder closed to new files refuses the copy.
            if (how == platform::FileOpen::kCreateNew && Test().Fails(kMakeCopy)) {
                return kAccessDenied;
            }
            if (how == platform::FileOpen::kUpdate && Test().Fails(kInPlace)) {
                return kSharingViolation;
            }
            const platform::SystemError error = platform::SystemApi().openFile(path, how, file);
            if (how == platform::FileOpen::kCreateNew) Test().copy_ = file;
            if (how == platform::FileOpen::kUpdate) Test().inPlace_ = file;
            return error;
        };
        api.writeFile = [](platform::FileHandle file, const char* bytes,
                           std::uint32_t size) -> platform::SystemError {
            const bool toCopy = file == Test().copy_;
            if (toCopy && Test().Fails(kWrite)) return kDiskFull;
            // As a writer on a full disk can: success reported, the file cut short.
            if (toCopy && Test().Fails(kWriteCut)) {
                return platform::SystemApi().writeFile(file, bytes, size - 4);
            }
            return platform::SystemApi().writeFile(file, bytes, size);
        };
        api.moveFile = [](const wchar_t* from, const wchar_t* to) {
            return Test().Fails(kMove) ? Test().moveError_
                                       : platform::SystemApi().moveFile(from, to);
        };
        return api;
    }

    platform::ApiOverride override_{FailingSteps(), *this};
};

TEST_F(SettingsWriteBack, EachFailingStepLeavesTheFileAsItWas) {
    const std::string before =
        "; mine\r\n[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n[KEYCODES]\r\nTOGGLE=84\r\n";
    const struct {
        const char* name;
        std::vector<Step> failing;
        platform::SystemError error;
    } cases[] = {
        {"reading the file", {kRead}, kSharingViolation},
        {"write", {kWrite}, kDiskFull},
        {"write cut, success reported", {kWriteCut}, platform::kNotWrittenWhole},
        {"copy refused, and in place too", {kMakeCopy, kInPlace}, kSharingViolation},
        {"move refused, and in place too", {kMove, kInPlace}, kSharingViolation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile("ChromyxCars.ini", before);
        failing_ = c.failing;
        EXPECT_EQ(SaveEnabled(kSettingsPath, true), c.error);
        EXPECT_EQ(SaveDelay(kSettingsPath, 300), c.error);
        EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), before);
        EXPECT_EQ(support::FileNamesIn("."), std::vector<std::string>{"ChromyxCars.ini"})
            << "the copy is removed";
    }
    failing_.clear();
    EXPECT_EQ(SaveEnabled(kSettingsPath, true), platform::kNoError);
    std::string after = before;
    after.replace(after.find("ENABLE=false"), 12, "ENABLE=true");
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), after);
}

// No copy can be made (a folder closed to new files) or take the file's place (another
// program holds the file open while sharing writing): the value is written in place, and only
// its bytes change. Not on a full disk, where writing in place could cut the file.
TEST_F(SettingsWriteBack, WhereNoCopyCanBeUsedTheValueIsWrittenInPlace) {
    const std::string before =
        "; mine\r\n[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n[KEYCODES]\r\nTOGGLE=84\r\n";
    const struct {
        const char* name;
        Step failing;
        platform::SystemError moveError;
        bool inPlace;
    } cases[] = {
        {"copy refused", kMakeCopy, 0, true},
        {"move refused", kMove, kAccessDenied, true},
        {"move refused as shared", kMove, kSharingViolation, true},
        {"move meets a full disk", kMove, kDiskFull, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile("ChromyxCars.ini", before);
        failing_ = {c.failing};
        moveError_ = c.moveError;
        inPlace_ = nullptr;
        EXPECT_EQ(SaveDelay(kSettingsPath, 1000), c.inPlace ? platform::kNoError : c.moveError);
        EXPECT_EQ(inPlace_ != nullptr, c.inPlace);
        std::string after = before;
        if (c.inPlace) after.replace(after.find("DELAY=250"), 9, "DELAY=1000");
        EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), after);
        EXPECT_EQ(support::FileNamesIn("."), std::vector<std::string>{"ChromyxCars.ini"});
    }
}

// The check of the copy looks at all of its bytes, not only the value written: a writer
// that drops another key while reporting success is caught.
TEST_F(SettingsWriteBack, ACopyThatLostAnotherKeyIsNotUsed) {
    const std::string before =
        "[CHROMYX]\r\nENABLE=false\r\n[KEYCODES]\r\nTOGGLE=84\r\n[X]\r\nY=1\r\n";
    WriteWholeFile("ChromyxCars.ini", before);
    platform::Api api = platform::ApiOverride::Current();
    api.writeFile = [](platform::FileHandle file, const char* bytes, std::uint32_t size) {
        std::string whole(bytes, size);
        const std::size_t key = whole.find("Y=1");
        if (key != std::string::npos) whole.erase(key, 3);
        const platform::SystemError error = platform::SystemApi().writeFile(
            file, whole.data(), static_cast<std::uint32_t>(whole.size()));
        return error;
    };
    const platform::ApiOverride droppingKey(api);
    EXPECT_EQ(SaveEnabled(kSettingsPath, true), platform::kNotWrittenWhole);
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), before);
}

// No file at all when the chord acts (deleted while the game runs): the write-back makes one
// holding the value, as the system's writer would in place; a stale copy adds nothing to it.
TEST_F(SettingsWriteBack, AMissingFileIsMadeWithTheValueAlone) {
    WriteWholeFile("ChromyxCars.ini.tmp", "[OTHER]\r\nSTALE=1\r\n");
    EXPECT_EQ(SaveDelay(kSettingsPath, 75), platform::kNoError);
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), "[CHROMYX]\r\nDELAY=75\r\n");
    EXPECT_EQ(support::FileNamesIn("."),
              (std::vector<std::string>{"ChromyxCars.ini", "ChromyxCars.ini.tmp"}))
        << "no copy of this save is left";
}

// A file with a second name (a hard link) keeps both: the value is written in place.
TEST_F(SettingsWriteBack, AFileWithTwoNamesIsWrittenInPlace) {
    const std::string before = "[CHROMYX]\r\nENABLE=false\r\n";
    WriteWholeFile("ChromyxCars.ini", before);
    ASSERT_TRUE(::CreateHardLinkA("second.ini", "ChromyxCars.ini", nullptr));
    EXPECT_EQ(SaveEnabled(kSettingsPath, true), platform::kNoError);
    EXPECT_NE(inPlace_, nullptr);
    EXPECT_EQ(ReadWholeFile("second.ini"), "[CHROMYX]\r\nENABLE=true\r\n");
    EXPECT_EQ(ReadWholeFile("ChromyxCars.ini"), "[CHROMYX]\r\nENABLE=true\r\n");
}

// Copies left by processes that ended before their move are removed (by the next start's
// worker), with the copy of earlier versions; a running process's copy and other files stay.
TEST_F(SettingsWriteBack, CopiesLeftBehindAreRemovedAndNothingElse) {
    WriteWholeFile("ChromyxCars.ini", "[CHROMYX]\r\nENABLE=true\r\n");
    const std::string running =
        "ChromyxCars.ini." + std::to_string(::GetCurrentProcessId()) + "-1.tmp";
    const std::vector<std::string> kept = {"ChromyxCars.ini",          "ChromyxCars.ini.bak",
                                           "ChromyxCars.ini.x-1.tmp",  "ChromyxCars.ini.1-.tmp",
                                           "ChromyxCars.inix.7-1.tmp", running};
    const std::vector<std::string> removed = {
        "ChromyxCars.ini.tmp", "ChromyxCars.ini.4000000-3.tmp", "ChromyxCars.ini.4000001-12.tmp"};
    for (const std::string& name : kept)
        WriteWholeFile(name, name == "ChromyxCars.ini" ? ReadWholeFile(name).value_or("") : "x");
    for (const std::string& name : removed) WriteWholeFile(name, "[CHROMYX]\r\nENABLE=false\r\n");
    RemoveSaveLeftovers(kSettingsPath);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(support::FileNamesIn("."), expected);
}

}  // namespace

namespace {

// A file saved as UTF-16 by an editor: the plugin's own edit sets the value, which the system's
// profile reader then finds.
TEST(SettingsWriteBackUtf16, AUtf16FileIsEditedAndReadsBack) {
    const TempCurrentDirectory dir;
    const std::wstring text = L"\xFEFF[CHROMYX]\r\nENABLE=false\r\nDELAY=250\r\n";
    const std::string bytes(reinterpret_cast<const char*>(text.data()),
                            text.size() * sizeof(wchar_t));
    ASSERT_TRUE(WriteWholeFile("ChromyxCars.ini", bytes));
    EXPECT_EQ(SaveDelay(kSettingsPath, 300), platform::kNoError);
    char delay[32] = {};
    ::GetPrivateProfileStringA("CHROMYX", "DELAY", "", delay, sizeof delay, ".\\ChromyxCars.ini");
    EXPECT_STREQ(delay, "300");
    EXPECT_EQ(support::FileNamesIn("."), std::vector<std::string>{"ChromyxCars.ini"});
}

// The longest full name the profile calls take, against the system's own calls: at that
// length the file is read; one character more and it is neither read nor written, nor any file
// of another name made (the system's writer, given the relative name, would make one).
TEST(SettingsFileName, TheLongestNameIsReadAndALongerOneIsLeftAlone) {
    const support::ScratchDirectory dir;
    const std::string fileName = "\\ChromyxCars.ini";
    const struct {
        const char* name;
        std::size_t fullLength;
        bool used;
    } cases[] = {{"the longest", platform::kLongestProfileName, true},
                 {"one more", platform::kLongestProfileName + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir.path() + "\\";
        ASSERT_LT(base.size() + fileName.size() + 2, c.fullLength);
        const std::string folder =
            base + std::string(c.fullLength - fileName.size() - base.size(), c.used ? 'a' : 'b');
        ASSERT_TRUE(::CreateDirectoryW(support::Utf16Path(folder).c_str(), nullptr));
        const std::wstring path = support::Utf16Path(folder + fileName);
        ASSERT_EQ(path.size(), c.fullLength);
        const std::string own = "[CHROMYX]\r\nENABLE=true\r\nDELAY=40\r\n";
        ASSERT_TRUE(WriteWholeFile(path, own));

        const SettingsLoad load = LoadSettingsFile(path);
        EXPECT_EQ(load.file, c.used ? SettingsFileState::kFound : SettingsFileState::kNameTooLong);
        EXPECT_EQ(load.values.enabled, c.used);
        EXPECT_EQ(load.values.delayMs, c.used ? 40 : 250);
        if (!c.used) {
            EXPECT_EQ(SaveEnabled(path, false), platform::kNameTooLong);
            EXPECT_EQ(SaveDelay(path, 75), platform::kNameTooLong);
            EXPECT_EQ(ReadWholeFile(path), own);
        } else {
            // The save's copy has a name longer than MAX_PATH: the file calls take it all the same.
            EXPECT_EQ(SaveDelay(path, 75), platform::kNoError);
            EXPECT_EQ(ReadWholeFile(path), "[CHROMYX]\r\nENABLE=true\r\nDELAY=75\r\n");
        }
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileW(support::Utf16Path(folder + "\\*").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            if (found.cFileName[0] != L'.') names.emplace_back(found.cFileName);
        } while (::FindNextFileW(search, &found) != FALSE);
        ::FindClose(search);
        EXPECT_EQ(names, std::vector<std::wstring>{L"ChromyxCars.ini"});
    }
}

}  // namespace
