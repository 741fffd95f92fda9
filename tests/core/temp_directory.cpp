#include "temp_directory.hpp"

#include <windows.h>

#include <stdexcept>

namespace {
std::string CurrentDirectory() {
    char buffer[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}
}  // namespace

TempCurrentDirectory::TempCurrentDirectory() : previous_(CurrentDirectory()) {
    if (!directory_.valid() || !::SetCurrentDirectoryA(directory_.path().c_str())) {
        throw std::runtime_error("cannot enter a fresh temporary directory");
    }
}

// The directory can only go once it is no longer the current one.
TempCurrentDirectory::~TempCurrentDirectory() {
    ::SetCurrentDirectoryA(previous_.c_str());
}
