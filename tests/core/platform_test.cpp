#include "src/platform.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.hpp"

namespace {

enum class Made { kNothing, kFile, kReadOnlyFile, kFolder };

struct RemoveCase {
    const char* name;
    Made made;
    bool removed;
};

// The system's removal itself: a read-only file (a log or a copy a player's tool marked so)
// still goes, a folder of that name stays.
TEST(SystemRemoveFile, RemovesFilesReadOnlyOrNotAndLeavesFolders) {
    const RemoveCase cases[] = {
        {"no such file", Made::kNothing, false},
        {"a file", Made::kFile, true},
        {"a read-only file", Made::kReadOnlyFile, true},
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

        EXPECT_EQ(platform::SystemApi().removeFile(path.c_str()), c.removed) << c.name;

        const DWORD after = ::GetFileAttributesA(path.c_str());
        EXPECT_EQ(after == INVALID_FILE_ATTRIBUTES, c.made != Made::kFolder) << c.name;
        if (c.made == Made::kFolder) {
            ::RemoveDirectoryA(path.c_str());
        }
    }
}

}  // namespace
