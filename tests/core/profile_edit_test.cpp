// The save's own edit of the settings file, against the bytes it must give and against what
// the system's profile reader then finds in them.
#include "src/settings/settings.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

std::string ReaderValue(const char* section, const char* key) {
    char buffer[32] = {};
    ::GetPrivateProfileStringA(section, key, "(none)", buffer, sizeof buffer, ".\\edited.ini");
    return buffer;
}

TEST(ProfileEdit, OneKeyChangesAndEveryOtherByteStays) {
    const struct {
        const char* name;
        std::string before;
        std::string after;  // DELAY=75 in CHROMYX
    } cases[] = {
        {"plain", "[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n",
         "[CHROMYX]\r\nENABLE=true\r\nDELAY=75\r\n"},
        {"empty file", "", "[CHROMYX]\r\nDELAY=75\r\n"},
        {"missing section, no final line end", "; mine\n[OTHER]\nX=1",
         "; mine\n[OTHER]\nX=1\n[CHROMYX]\nDELAY=75\n"},
        {"missing key, added after the section's last line",
         "[CHROMYX]\r\nENABLE=true\r\n\r\n[KEYCODES]\r\nADD=1\r\n",
         "[CHROMYX]\r\nENABLE=true\r\nDELAY=75\r\n\r\n[KEYCODES]\r\nADD=1\r\n"},
        {"section last, no final line end", "[CHROMYX]\r\nENABLE=true",
         "[CHROMYX]\r\nENABLE=true\r\nDELAY=75\r\n"},
        {"case and blanks around names and value", "[chromyx]\r\n  delay  =  250  ; x\r\n",
         "[chromyx]\r\n  delay  =  75\r\n"},
        {"tabs and other blanks around names and value", "[CHROMYX]\r\n\tDELAY\v=\f250\t\x1a\r\n",
         "[CHROMYX]\r\n\tDELAY\v=\f75\t\x1a\r\n"},
        {"a key line with blanks only after the section", "[CHROMYX]\r\n  \t\r\n",
         "[CHROMYX]\r\nDELAY=75\r\n  \t\r\n"},
        {"repeated section: the first one", "[CHROMYX]\r\nA=1\r\n[CHROMYX]\r\nDELAY=5\r\n",
         "[CHROMYX]\r\nA=1\r\nDELAY=75\r\n[CHROMYX]\r\nDELAY=5\r\n"},
        {"repeated key: the first one", "[CHROMYX]\r\nDELAY=1\r\nDELAY=2\r\n",
         "[CHROMYX]\r\nDELAY=75\r\nDELAY=2\r\n"},
        {"comment lines are not keys", "[CHROMYX]\r\n; DELAY=1\r\n;DELAY=2\r\n",
         "[CHROMYX]\r\n; DELAY=1\r\n;DELAY=2\r\nDELAY=75\r\n"},
        {"a key without a value", "[CHROMYX]\r\nDELAY\r\n", "[CHROMYX]\r\nDELAY=75\r\n"},
        {"LF line ends", "[CHROMYX]\nDELAY=250\n[KEYCODES]\nADD=1\n",
         "[CHROMYX]\nDELAY=75\n[KEYCODES]\nADD=1\n"},
        {"a section named like it is another", "[CHROMYX2]\r\nDELAY=1\r\n",
         "[CHROMYX2]\r\nDELAY=1\r\n[CHROMYX]\r\nDELAY=75\r\n"},
        {"UTF-8 byte order mark", "\xef\xbb\xbf[CHROMYX]\r\nDELAY=1\r\n",
         "\xef\xbb\xbf[CHROMYX]\r\nDELAY=75\r\n"},
    };
    const TempCurrentDirectory dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> after =
            WithProfileValue(c.before, "CHROMYX", "DELAY", "75");
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, c.after);
        ASSERT_TRUE(support::WriteWholeFile("edited.ini", *after));
        EXPECT_EQ(ReaderValue("CHROMYX", "DELAY"), "75");
        EXPECT_EQ(WithProfileValue(*after, "CHROMYX", "DELAY", "75"), after)
            << "same value, same bytes";
    }
}

// UTF-16 text is left to the system's writer.
TEST(ProfileEdit, Utf16TextIsNotEdited) {
    EXPECT_FALSE(WithProfileValue(std::string("\xff\xfe[\0C\0", 6), "CHROMYX", "DELAY", "1"));
}

}  // namespace
