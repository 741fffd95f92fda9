/*
 * Gives the tests scratch folders that last as long as their TempDir object, and reads and writes
 * whole files in binary mode, so that CR LF passes through unchanged.
 */
#include "tests/e2e/temp_dir.hpp"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace e2e {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    for (;;) {
        // The process id keeps processes running side by side apart, and the counter the objects
        // within one. If a folder of that name is left over, the next number is tried.
        path_ = std::string(base) + "chromyx-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter++);
        if (CreateDirectoryA(path_.c_str(), nullptr)) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
}

TempDir::~TempDir() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(File("*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = File(name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryA(full.c_str());
            } else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &found));
        // Closed before the folder is removed, as an open search can hold it.
        FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
}

std::string WindowsPath(const std::string& linuxPath) {
    std::string path = linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    // "/tmp/a" becomes "Z:\tmp\a", while "C:/a" keeps its drive.
    return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace e2e
