#include "src/platform/platform.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "src/platform/wide_text.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

enum class Made { kNothing, kFile, kReadOnlyFile, kFileInUse, kFolder };

struct RemoveCase {
    const char* name;
    Made made;
    bool removed;
};

// The system's removal itself: a read-only file (a log or a copy a player's tool marked so)
// still goes; a file another program holds open, and a folder of that name, stay.
TEST(SystemRemoveFile, RemovesFilesReadOnlyOrNotAndLeavesFilesInUseAndFolders) {
    const RemoveCase cases[] = {
        {"no such file", Made::kNothing, false},
        {"a file", Made::kFile, true},
        {"a read-only file", Made::kReadOnlyFile, true},
        {"a file held open by another program", Made::kFileInUse, false},
        {"a folder", Made::kFolder, false},
    };
    for (const RemoveCase& c : cases) {
        support::ScratchDirectory directory;
        const std::string path = directory.File("ChromyxCars.log");
        if (c.made == Made::kFolder) {
            ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << c.name;
        } else if (c.made != Made::kNothing) {
            ASSERT_TRUE(support::WriteWholeFile(path, "old\n")) << c.name;
        }
        if (c.made == Made::kReadOnlyFile) {
            ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << c.name;
        }
        // Open with no sharing of deletion: the system refuses to remove it while it is held.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.made == Made::kFileInUse) {
            held = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name;
        }

        EXPECT_EQ(platform::SystemApi().removeFile(WideText(path).c_str()), c.removed)
            << c.name;

        const bool gone = ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(gone, c.made != Made::kFolder && c.made != Made::kFileInUse) << c.name;
        if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
        if (c.made == Made::kFolder) ::RemoveDirectoryA(path.c_str());
    }
}

// Names longer than MAX_PATH go to the file calls with the prefix that lifts the limit, in
// the form each kind of full path takes; shorter ones, and names that cannot take it, as
// they are.
TEST(FileCallName, OnlyLongFullPathsTakeThePrefix) {
    const std::wstring tail(260, L'x');
    const struct {
        const char* name;
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {"short", L"C:\\Games\\ChromyxCars.log", L"C:\\Games\\ChromyxCars.log"},
        {"the longest short", L"C:\\" + std::wstring(256, L'x'), L"C:\\" + std::wstring(256, L'x')},
        {"a drive's", L"C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {"a share's", L"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
        {"prefixed already", L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},
        {"relative", L".\\" + tail, L".\\" + tail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FileCallName(c.path), c.expected) << c.name;
    }
}

}  // namespace
