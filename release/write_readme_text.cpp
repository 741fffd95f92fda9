// Writes a part of the player's README from the plugin's own tables, so that README.txt names
// exactly the key codes and game versions the plugin itself uses.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "src/keys/key_names.hpp"
#include "src/log/log_text.hpp"

int main(int argc, char** argv) {
    const char* const usage = "usage: chromyx_write_readme_text key-codes|game-versions <file>\n";
    if (argc != 3) {
        std::cerr << usage;
        return 2;
    }
    std::string text;
    if (std::strcmp(argv[1], "key-codes") == 0) {
        text = KeyCodeTableText();
    } else if (std::strcmp(argv[1], "game-versions") == 0) {
        text = ServedBuildsText();
    } else {
        std::cerr << usage;
        return 2;
    }
    // Binary: the package step sets the README's line ends itself.
    std::ofstream file(argv[2], std::ios::binary);
    file << text;
    file.close();
    if (!file) {
        std::cerr << "chromyx_write_readme_text: could not write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
