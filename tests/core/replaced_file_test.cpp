// A file's new bytes put in its place through a copy of its own, each step made to fail
// through the platform table: the file stays as it was, the copy goes, and the step that
// failed is named.
#include "src/settings/settings.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/platform/wide_text.hpp"
#include "temp_directory.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// The fixture swaps four entries of the platform table for ones that pass each call on to the
// system, except at the step named by failing_. ReplaceFileBytes therefore works on real files in
// a temporary directory, and the tests look at the result on disk as well as at the error
// returned. The replacements capture nothing and reach the running fixture through Test(), so a
// test steers them by setting failing_ and namesTaken_ before the call and reads the names asked
// for from copies_ afterwards.
class ReplacedFile : public ::testing::Test {
  protected:
    enum Step { kNone, kMake, kNameTaken, kWrite, kWriteShort, kClose, kMove };
    // These are the Win32 codes for access denied and disk full; two distinct values show that the
    // error of the failing step itself is handed back.
    static constexpr platform::SystemError kAccessDenied = 5;
    static constexpr platform::SystemError kDiskFull = 112;

    Step failing_ = kNone;
    int namesTaken_ = 0;  // kNameTaken: names refused before one is free
    // Holds every name asked for with kCreateNew, refused ones included, in the order of the
    // calls.
    std::vector<std::wstring> copies_;
    TempCurrentDirectory dir;

  private:
    static ReplacedFile& Test() { return platform::ApiOverride::FakeInUse<ReplacedFile>(); }

    static platform::Api FailingSteps() {
        // Starting from the table in use keeps the entries not replaced below as they were.
        platform::Api api = platform::ApiOverride::Current();
        api.openFile = [](const wchar_t* path, platform::FileOpen how,
                          platform::FileHandle& file) -> platform::SystemError {
            file = nullptr;
            if (how == platform::FileOpen::kCreateNew) {
                Test().copies_.emplace_back(path);
                if (Test().failing_ == kMake) return kAccessDenied;
                // The count drops only under kNameTaken: from 2, two calls are refused and the
                // third goes through.
                if (Test().failing_ == kNameTaken && Test().namesTaken_-- > 0) {
                    return platform::kFileExists;
                }
            }
            return platform::SystemApi().openFile(path, how, file);
        };
        api.writeFile = [](platform::FileHandle file, const char* bytes,
                           std::uint32_t size) -> platform::SystemError {
            if (Test().failing_ == kWrite) return kDiskFull;
            // Success reported, the last bytes missing.
            if (Test().failing_ == kWriteShort) size -= 1;
            return platform::SystemApi().writeFile(file, bytes, size);
        };
        api.closeFile = [](platform::FileHandle file) {
            // The real close comes first, so the handle is released even when failure is reported;
            // left open, it could keep the copy from being deleted.
            return platform::SystemApi().closeFile(file) && Test().failing_ != kClose;
        };
        api.moveFile = [](const wchar_t* from, const wchar_t* to) {
            return Test().failing_ == kMove ? kAccessDenied
                                            : platform::SystemApi().moveFile(from, to);
        };
        return api;
    }

    // Declared last, so it is made after the fields the replacements use and destroyed before
    // them.
    platform::ApiOverride override_{FailingSteps(), *this};
};

TEST_F(ReplacedFile, EachFailingStepLeavesTheFileAndNoCopy) {
    // A short write and a failed close bring no system code of their own, so both are expected as
    // kNotWrittenWhole, and both count as the write step.
    const struct {
        const char* name;
        Step failing;
        ReplaceStep step;
        platform::SystemError error;
    } cases[] = {
        {"copy refused", kMake, ReplaceStep::kMakeCopy, kAccessDenied},
        {"write fails", kWrite, ReplaceStep::kWriteCopy, kDiskFull},
        {"write short, success reported", kWriteShort, ReplaceStep::kWriteCopy,
         platform::kNotWrittenWhole},
        {"close fails", kClose, ReplaceStep::kWriteCopy, platform::kNotWrittenWhole},
        {"move refused", kMove, ReplaceStep::kPlaceCopy, kAccessDenied},
    };
    const std::wstring path = WideText(dir.path()) + L"\\file.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(support::WriteWholeFile("file.txt", "old"));
        failing_ = c.failing;
        const Replacement replacement = ReplaceFileBytes(path, "new bytes");
        EXPECT_EQ(replacement.error, c.error);
        EXPECT_EQ(replacement.failedAt, c.step);
        EXPECT_EQ(support::ReadWholeFile("file.txt"), "old");
        // The listing holds file.txt alone only if the copy was removed, whatever its name was.
        EXPECT_EQ(support::FileNamesIn("."), std::vector<std::string>{"file.txt"});
    }
    // With nothing failing, the same replacements let the write through, which shows that the
    // errors above came from the chosen step.
    failing_ = kNone;
    EXPECT_EQ(ReplaceFileBytes(path, "new bytes").error, platform::kNoError);
    EXPECT_EQ(support::ReadWholeFile("file.txt"), "new bytes");
    EXPECT_EQ(support::FileNamesIn("."), std::vector<std::string>{"file.txt"});
}

// Each write names its copy anew: the process's id and a count, never one taken already.
TEST_F(ReplacedFile, EachCopyHasANameOfItsOwn) {
    const std::wstring path = WideText(dir.path()) + L"\\file.txt";
    failing_ = kNameTaken;
    namesTaken_ = 2;
    EXPECT_EQ(ReplaceFileBytes(path, "one").error, platform::kNoError);
    EXPECT_EQ(ReplaceFileBytes(path, "two").error, platform::kNoError);
    // The first write asks for three names, two refused and one free, and the second write for
    // one.
    ASSERT_EQ(copies_.size(), 4u);
    std::vector<std::wstring> distinct = copies_;
    std::sort(distinct.begin(), distinct.end());
    // std::unique drops only equal neighbours, hence the sort, and it returns the end when there
    // were none.
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::wstring start = path + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (const std::wstring& copy : copies_) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(copy.rfind(start, 0), 0u);
        EXPECT_EQ(copy.substr(copy.size() - 4), L".tmp");
    }
    EXPECT_EQ(support::ReadWholeFile("file.txt"), "two");
}

}  // namespace
