// Writes the default settings file through the plugin's own writer, so the packaged file holds
// exactly the bytes the plugin would create on its first start.
#include <fstream>
#include <iostream>
#include <string>

#include "src/settings.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: chromyx_write_default_ini <file>\n";
        return 2;
    }
    const std::string path = argv[1];
    // On failure the writer also shows a message box, which nobody sees here.
    if (!WriteDefaultSettingsFile(path) || !std::ifstream(path, std::ios::binary).is_open()) {
        std::cerr << "chromyx_write_default_ini: could not write " << path << '\n';
        return 1;
    }
    return 0;
}
