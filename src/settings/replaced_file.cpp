#include "src/settings/replaced_file.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cwctype>
#include <vector>

namespace {

// A name taken already (a copy left behind by an earlier process of the same id) is skipped.
constexpr int kNamesTried = 8;
constexpr wchar_t kCopyEnd[] = L".tmp";

// Copies made by this process: the second part of each copy's name.
std::uint32_t NextCopyCount() {
    static std::atomic<std::uint32_t> made{0};
    return ++made;
}

// The process id in a copy's name after "<name>.", when it is one: "<id>-<count>.tmp".
bool CopyProcess(std::wstring_view rest, std::uint32_t& processId) {
    const std::wstring_view end(kCopyEnd);
    if (rest.size() <= end.size() || rest.substr(rest.size() - end.size()) != end) return false;
    rest.remove_suffix(end.size());
    const std::size_t dash = rest.find(L'-');
    if (dash == 0 || dash == std::wstring_view::npos || dash + 1 == rest.size()) return false;
    constexpr std::uint64_t kBase = 10;
    constexpr std::uint64_t kLargestId = 0xFFFFFFFFU;
    std::uint64_t id = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) continue;
        if (rest[i] < L'0' || rest[i] > L'9') return false;
        if (i < dash) id = id * kBase + static_cast<std::uint64_t>(rest[i] - L'0');
        if (id > kLargestId) return false;
    }
    processId = static_cast<std::uint32_t>(id);
    return true;
}

// The number's decimal digits; not through the runtime's formatting, whose wide form would
// add its whole printf to the plugin.
void AppendDecimal(std::wstring& text, std::uint32_t number) {
    constexpr std::uint32_t kBase = 10;
    const std::size_t start = text.size();
    do {
        text += static_cast<wchar_t>(L'0' + number % kBase);
        number /= kBase;
    } while (number != 0);
    std::reverse(text.begin() + static_cast<std::ptrdiff_t>(start), text.end());
}

}  // namespace

std::wstring CopyPathOf(const std::wstring& path, std::uint32_t processId, std::uint32_t count) {
    std::wstring copy = path;
    copy += L'.';
    AppendDecimal(copy, processId);
    copy += L'-';
    AppendDecimal(copy, count);
    copy += kCopyEnd;
    return platform::FileCallName(copy);
}

Replacement ReplaceFileBytes(const std::wstring& path, std::string_view bytes) {
    const platform::Api& api = platform::Platform();
    platform::FileHandle copy = nullptr;
    std::wstring copyPath;
    platform::SystemError error = platform::kNoError;
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        copyPath = CopyPathOf(path, api.processId(), NextCopyCount());
        error = api.openFile(copyPath.c_str(), platform::FileOpen::kCreateNew, copy);
        if (error != platform::kFileExists) break;
    }
    if (copy == nullptr) return {error, ReplaceStep::kMakeCopy};

    error = api.writeFile(copy, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (error == platform::kNoError) {
        // A writer can report success and yet leave the file short: what counts is what the
        // copy holds.
        std::string written;
        error = api.readFile(copy, written);
        if (error == platform::kNoError && written != bytes) error = platform::kNotWrittenWhole;
    }
    if (!api.closeFile(copy) && error == platform::kNoError) error = platform::kNotWrittenWhole;
    ReplaceStep failedAt = ReplaceStep::kWriteCopy;
    if (error == platform::kNoError) {
        error = api.moveFile(copyPath.c_str(), path.c_str());
        if (error == platform::kNoError) return {};
        failedAt = ReplaceStep::kPlaceCopy;
    }
    api.removeFile(copyPath.c_str());
    return {error, failedAt};
}

void RemoveLeftoverCopies(const std::wstring& path) {
    const platform::Api& api = platform::Platform();
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    const std::wstring prefix = path.substr(slash + 1) + L".";
    const std::wstring folder = path.substr(0, slash);
    for (const std::wstring& name : api.filesStartingWith(folder.c_str(), prefix.c_str())) {
        const std::wstring_view rest = std::wstring_view(name).substr(prefix.size());
        std::uint32_t processId = 0;
        const bool leftover =
            rest == L"tmp" || (CopyProcess(rest, processId) && !api.processRunning(processId));
        if (!leftover) continue;
        std::wstring copy = folder;
        copy.append(L"\\").append(name);
        api.removeFile(platform::FileCallName(copy).c_str());
    }
}
