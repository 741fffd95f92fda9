#include "temp_directory.hpp"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
std::string CurrentDirectory() {
    char buffer[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}
}  // namespace

TempCurrentDirectory::TempCurrentDirectory() : previous_(CurrentDirectory()) {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    path_ = std::string(base) + "chromyx_core_" + std::to_string(::GetCurrentProcessId()) + "_" +
            std::to_string(counter++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    if (!::SetCurrentDirectoryA(path_.c_str())) throw std::runtime_error("cannot enter " + path_);
}

TempCurrentDirectory::~TempCurrentDirectory() {
    ::SetCurrentDirectoryA(previous_.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}
