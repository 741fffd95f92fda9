// Bad input in the settings file: whatever the file holds, the load ends normally, shows no
// error, changes no byte of the file, and each field takes its value or, for an integer that
// is empty, has no digit where one must start or lies outside 32 bits, its default.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "loaded_settings.hpp"
#include "src/chromyx_cars.hpp"
#include "src/platform/platform.hpp"
#include "src/settings/settings.hpp"
#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

using support::ReadWholeFile;
using support::WriteWholeFile;

namespace {

constexpr char kFileName[] = "ChromyxCars.ini";
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// What the platform's profile reader hands back for a key, asked directly.
std::string ProfileText(const char* section, const char* key, const char* defaultText) {
    char buffer[32] = {};
    ::GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof buffer,
                               ".\\ChromyxCars.ini");
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// The decided conversion, done by the C library: a base-10 prefix in the signed 32-bit range,
// else the key's default.
std::int32_t NumberOrDefault(const std::string& text, std::int32_t defaultValue) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < kMin || value > kMax) {
        return defaultValue;
    }
    return static_cast<std::int32_t>(value);
}

// The fields as decided for whatever the platform reads from the current file.
SettingsValues DecidedSettingsValues() {
    return {ProfileText("CHROMYX", "ENABLE", "false") == "true",
            NumberOrDefault(ProfileText("CHROMYX", "DELAY", "250"), 250),
            NumberOrDefault(ProfileText("KEYCODES", "INDEX", "9"), 9),
            NumberOrDefault(ProfileText("KEYCODES", "ADD", "69"), 69),
            NumberOrDefault(ProfileText("KEYCODES", "SUB", "81"), 81),
            NumberOrDefault(ProfileText("KEYCODES", "TOGGLE", "82"), 82)};
}

class SettingsSweep : public ::testing::Test {
  protected:
    MessageBoxRecorder messageBoxRecorder;

    // Loads a file holding `bytes`, in a directory of its own (so that no earlier file of the
    // same name can answer for it), and checks what every load must do.
    static SettingsValues LoadFile(const std::string& bytes) {
        TempCurrentDirectory dir;
        WriteWholeFile(kFileName, bytes);
        MessageBoxRecorder::calls().clear();
        SettingsValues loaded{};
        EXPECT_NO_THROW(loaded = LoadSettingsHere());
        EXPECT_TRUE(MessageBoxRecorder::calls().empty());
        EXPECT_TRUE(ReadWholeFile(kFileName) == bytes) << "the load changed the file";
        EXPECT_EQ(loaded, DecidedSettingsValues());
        return loaded;
    }
};

TEST_F(SettingsSweep, NumbersOutsideOrAtTheEdgesOf32Bits) {
    const struct {
        const char* name;
        std::string file;
        SettingsValues fields;
    } cases[] = {
        {"edges",
         "[CHROMYX]\r\nENABLE=true\r\nDELAY=-2147483648\r\n[KEYCODES]\r\nINDEX=-1\r\n"
         "ADD=2147483647\r\nSUB=2147483648\r\nTOGGLE=-2147483649\r\n",
         {true, kMin, -1, kMax, 81, 82}},
        // Each of these turns into a plausible key code or delay if narrowed from 64 bits or
        // left to overflow.
        {"wrapping",
         "[CHROMYX]\r\nDELAY=4294967296\r\n[KEYCODES]\r\nINDEX=4294967313\r\n"
         "ADD=9223372036854775807\r\nSUB=-9223372036854775809\r\nTOGGLE=18446744073709551699\r\n",
         kDefaultSettings},
        {"signs and blanks",
         "[CHROMYX]\r\nDELAY=  -7  \r\n[KEYCODES]\r\nINDEX=- 7\r\nADD=+\r\nSUB=-\r\nTOGGLE=\r\n",
         {false, -7, 9, 69, 81, 82}},
        {"no digit first",
         "[CHROMYX]\r\nDELAY=.5\r\n[KEYCODES]\r\nINDEX=x12\r\nADD=0x45\r\nSUB=\xB2\r\n"
         "TOGGLE=++83\r\n",
         {false, 250, 9, 0, 81, 82}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadFile(c.file), c.fields);
    }
}

TEST_F(SettingsSweep, VeryLongLines) {
    const std::string longComment = "; " + std::string(100000, 'c') + "\r\n";
    const struct {
        const char* name;
        std::string file;
        SettingsValues fields;
    } cases[] = {
        {"comment before the sections",
         longComment + "[CHROMYX]\r\nENABLE=true\r\nDELAY=40\r\n[KEYCODES]\r\nINDEX=17\r\n",
         {true, 40, 17, 69, 81, 82}},
        // Only the first 31 characters of a value are seen.
        {"long values",
         "[CHROMYX]\r\nDELAY=" + std::string(5000, '7') +
             "\r\n[KEYCODES]\r\nINDEX=" + std::string(29, '0') + "17" + std::string(1000, '0') +
             "\r\nADD=1" + std::string(100000, ' ') + "9\r\n" + std::string(70000, 'X') +
             "=5\r\nTOGGLE=5" + std::string(70000, 'a'),  // and no line end at the end of the file
         {false, 250, 17, 1, 81, 5}},
        {"long section name",
         "[" + std::string(70000, 'S') + "]\r\nDELAY=1\r\n[CHROMYX]\r\nDELAY=2\r\n",
         {false, 2, 9, 69, 81, 82}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadFile(c.file), c.fields);
    }
}

// Where a NUL ends what the platform's reader sees is the platform's business; the load must
// still end normally and convert what it is given.
TEST_F(SettingsSweep, NulBytes) {
    using namespace std::string_literals;
    for (const std::string& file :
         {"[CHROMYX]\r\nENABLE=true\0junk\r\nDELAY=12\0 34\r\n[KEYCODES]\r\nINDEX=\0"
          "5\r\nADD=7\r\n"s,
          std::string(1000, '\0') + "[CHROMYX]\r\nENABLE=true\r\nDELAY=5\r\n",
          "[CHROMYX]\r\nDELAY=5\r\n\0[KEYCODES]\r\nINDEX=3\r\n"s, std::string(4096, '\0')}) {
        SCOPED_TRACE(testing::PrintToString(file.substr(0, 40)));
        LoadFile(file);
    }
}

TEST_F(SettingsSweep, RandomBytes) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        std::string file(random() % 3000, '\0');
        for (char& byte : file) byte = static_cast<char>(random());
        SCOPED_TRACE("seed " + std::to_string(seed));
        LoadFile(file);
        if (HasFailure()) return;
    }
}

// Random files made of the file's own vocabulary: blocks under section headers of every kind,
// holding the six keys with values of every kind (numbers of any length and sign, trailing
// text, stray bytes) among comments, stray and long lines, with mixed line ends.
std::string RandomSettingsText(std::mt19937& random) {
    const auto pick = [&random](const std::vector<std::string>& choices) {
        return choices[random() % choices.size()];
    };
    // Stray bytes without NULs: a NUL may hide the rest of the file (see NulBytes); one is
    // put into some of the files below instead.
    const auto bytes = [&random](std::size_t count) {
        std::string text(count, '\0');
        for (char& byte : text) byte = static_cast<char>(1 + random() % 255);
        return text;
    };
    const auto digits = [&random](std::size_t count) {
        std::string text(count, '0');
        for (char& digit : text) digit = static_cast<char>('0' + random() % 10);
        return text;
    };
    const auto value = [&] {
        switch (random() % 6) {
            case 0:
                return pick({"true", "false", "TRUE", "", " true"});
            case 1:
                return bytes(random() % 40);
            default: {
                // Lengths around the 10 digits where 32 bits end, and far beyond.
                const std::size_t length =
                    std::vector<std::size_t>{0, 1, 2, 3, 4, 9, 10, 10, 11, 25}[random() % 10];
                return pick({"", "", "", "+", "-", " -", "+-", "0"}) + digits(length) +
                       pick({"", "", "ms", " 5", "\t", "x"});
            }
        }
    };
    const auto lineEnd = [&] { return random() % 10 < 8 ? "\r\n" : pick({"\n", "\r"}); };

    std::string text;
    const int blocks = 1 + static_cast<int>(random() % 5);
    for (int block = 0; block < blocks; ++block) {
        text += pick({"[CHROMYX]", "[KEYCODES]", "[CHROMYX]", "[KEYCODES]", "[CHROMYX]",
                      "[KEYCODES]", "[chromyx]", "[ KEYCODES ]", "[OTHER]", "[CHROMYX", ""}) +
                lineEnd();
        const int lines = 1 + static_cast<int>(random() % 7);
        for (int line = 0; line < lines; ++line) {
            switch (random() % 10) {
                case 0:
                    text += "; " + bytes(random() % 80);
                    break;
                case 1:
                    text += std::string(1 + random() % 3000, pick({"7", " ", "=", "x"})[0]);
                    break;
                case 2:
                    break;  // an empty line
                default:
                    text += pick({"ENABLE", "DELAY", "INDEX", "ADD", "SUB", "TOGGLE", "delay",
                                  " SUB ", "OTHER"}) +
                            pick({"=", "=", " = ", "=="}) + value();
                    break;
            }
            text += lineEnd();
        }
    }
    if (random() % 10 == 0) text.insert(random() % (text.size() + 1), 1, '\0');
    return text;
}

TEST_F(SettingsSweep, RandomSettingsFiles) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        const std::string file = RandomSettingsText(random);
        SCOPED_TRACE("seed " + std::to_string(seed));
        LoadFile(file);
        if (HasFailure()) return;
    }
}

// Another handle holds the file open with no sharing for the whole load: the file is there
// but cannot be read, so the default writer must leave it alone and the reads get defaults.
TEST_F(SettingsSweep, FileHeldExclusivelyByAnotherHandle) {
    TempCurrentDirectory dir;
    const std::string own = "[CHROMYX]\r\nENABLE=true\r\nDELAY=40\r\n[KEYCODES]\r\nINDEX=17\r\n";
    WriteWholeFile(kFileName, own);
    HANDLE held = ::CreateFileA(kFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SettingsValues loaded{};
    EXPECT_NO_THROW(loaded = LoadSettingsHere());
    ::CloseHandle(held);

    EXPECT_EQ(loaded, kDefaultSettings);
    EXPECT_TRUE(MessageBoxRecorder::calls().empty());
    EXPECT_EQ(ReadWholeFile(kFileName), own);
}

}  // namespace

namespace {

// The save's own edit on the same random files: afterwards the system's reader finds the
// value written, and every other key as it found it before.
TEST(SettingsSweepEdit, TheReaderFindsTheValueWrittenAndTheOtherKeysAsBefore) {
    const TempCurrentDirectory dir;
    const struct {
        const char* section;
        const char* key;
    } keys[] = {{"CHROMYX", "ENABLE"}, {"CHROMYX", "DELAY"}, {"KEYCODES", "INDEX"},
                {"KEYCODES", "ADD"},   {"KEYCODES", "SUB"},  {"KEYCODES", "TOGGLE"}};
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        const std::string file = RandomSettingsText(random);
        // Where a NUL hides the rest of the file from the reader is its own business.
        if (file.find('\0') != std::string::npos) continue;
        SCOPED_TRACE("seed " + std::to_string(seed));
        WriteWholeFile(kFileName, file);
        std::vector<std::string> before;
        for (const auto& k : keys) before.push_back(ProfileText(k.section, k.key, "(none)"));
        for (std::size_t changed = 0; changed < 2; ++changed) {
            const char* value = changed == 0 ? "true" : "1234";
            const std::optional<std::string> after =
                WithProfileValue(file, keys[changed].section, keys[changed].key, value);
            ASSERT_TRUE(after);
            WriteWholeFile(kFileName, *after);
            for (std::size_t i = 0; i < std::size(keys); ++i) {
                EXPECT_EQ(ProfileText(keys[i].section, keys[i].key, "(none)"),
                          i == changed ? std::string(value) : before[i])
                    << keys[i].key << " after " << keys[changed].key << "=" << value;
            }
        }
        if (HasFailure()) return;
    }
}

}  // namespace
