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

// New lines take the line end the text already uses, and an empty text gets CR LF. Where the last
// line is X=1 with no end, it is ended first, or the new header would join it. In "250  ; x" the
// whole rest of the line goes, because a semicolon after a value starts no comment for the reader.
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
    // Has to live as long as the loop, since edited.ini is both written and read by a relative
    // path.
    const TempCurrentDirectory dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> after =
            WithProfileValue(c.before, "CHROMYX", "DELAY", "75");
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, c.after);
        ASSERT_TRUE(support::WriteWholeFile("edited.ini", *after));
        EXPECT_EQ(ReaderValue("CHROMYX", "DELAY"), "75");
        // Editing the result again must change nothing, so repeated saves neither add a second
        // DELAY line nor shift the blanks.
        EXPECT_EQ(WithProfileValue(*after, "CHROMYX", "DELAY", "75"), after)
            << "same value, same bytes";
    }
}

// UTF-16 text, either byte order, is edited in its own code units: a letter outside ASCII (here
// U+00C4 and U+4E2D, whose bytes hold '=' and '[') stays as it was and is never taken for one
// of the names; an odd number of bytes is not edited.
TEST(ProfileEdit, Utf16TextIsEditedInItsOwnUnits) {
    // Puts the byte order mark first, then two bytes for each unit. ASCII units have a zero high
    // byte, which the two-character strings keep because they are appended by length, not up to a
    // NUL.
    const auto utf16 = [](const std::u16string& text, bool little) {
        std::string bytes = little ? "\xff\xfe" : "\xfe\xff";
        for (const char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    // U+3D5B is the bytes 5B 3D in little endian and 3D 5B in big endian, so a search by single
    // bytes would see a bracket and an equals sign inside the comment line.
    const std::u16string before = u"; \u00C4\u3D5B\r\n[CHROMYX]\r\nENABLE=true\r\nDELAY=250\r\n";
    const std::u16string after = u"; \u00C4\u3D5B\r\n[CHROMYX]\r\nENABLE=true\r\nDELAY=75\r\n";
    const std::u16string added = u"[KEYCODES]\nINDEX=9";
    const std::u16string addedAfter = u"[KEYCODES]\nINDEX=9\n[CHROMYX]\nDELAY=75\n";
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little endian" : "big endian");
        EXPECT_EQ(WithProfileValue(utf16(before, little), "CHROMYX", "DELAY", "75"),
                  utf16(after, little));
        EXPECT_EQ(WithProfileValue(utf16(added, little), "CHROMYX", "DELAY", "75"),
                  utf16(addedAfter, little));
        // One byte more leaves half a unit at the end, and the edit answers with an empty optional
        // instead of guessing.
        EXPECT_FALSE(WithProfileValue(utf16(before, little) + "x", "CHROMYX", "DELAY", "75"));
    }
}

}  // namespace
