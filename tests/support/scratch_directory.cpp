#include "tests/support/scratch_directory.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace support {
namespace {

void RemoveTree(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = directory + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(directory.c_str());
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
    char base[MAX_PATH];
    if (GetTempPathA(MAX_PATH, base) == 0) return;
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = std::string(base) + "chromyx_" +
                                      std::to_string(GetCurrentProcessId()) + "_" +
                                      std::to_string(counter++);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (!path_.empty()) RemoveTree(path_);
}

ScratchDirectory::ScratchDirectory(ScratchDirectory&& other) noexcept
    : path_(std::move(other.path_)) {
    other.path_.clear();
}

ScratchDirectory& ScratchDirectory::operator=(ScratchDirectory&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) RemoveTree(path_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

namespace {

std::optional<std::string> ReadAll(std::FILE* in) {
    if (in == nullptr) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        bytes.append(chunk, got);
    }
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    if (!ok) return std::nullopt;
    return bytes;
}

bool WriteAll(std::FILE* out, const std::string& bytes) {
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

std::wstring Utf16Path(const std::string& path) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    wide.pop_back();  // the terminator
    return wide;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    return ReadWholeFile(Utf16Path(path));
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    return WriteWholeFile(Utf16Path(path), bytes);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    return ReadAll(::_wfopen(path.c_str(), L"rb"));
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    return WriteAll(::_wfopen(path.c_str(), L"wb"), bytes);
}

std::string WindowsPath(const std::string& linuxPath) {
    std::string path = linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found) != FALSE);
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace support
