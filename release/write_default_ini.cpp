// Writes the default settings file through the plugin's own writer, so the packaged file holds
// exactly the bytes the plugin would create on its first start.
#include <windows.h>

#include <fstream>
#include <iostream>
#include <string>

#include "src/settings/settings.hpp"

namespace {

// A name as the command line gave it, in the ANSI code page.
std::wstring WideName(const char* name) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
    wide.pop_back();  // the terminator
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: chromyx_write_default_ini <file>\n";
        return 2;
    }
    const std::string path = argv[1];
    // On failure the writer also shows a message box, which nobody sees here.
    if (!WriteDefaultSettingsFile(WideName(argv[1])) ||
        !std::ifstream(path, std::ios::binary).is_open()) {
        std::cerr << "chromyx_write_default_ini: could not write " << path << '\n';
        return 1;
    }
    return 0;
}
