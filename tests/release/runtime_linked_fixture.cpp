// Built with everything the plugin must not have: an exported function, the C++ runtime as
// DLLs, a symbol table and no version resource. The package checks must reject it.
#include <cstddef>
#include <string>

extern "C" __declspec(dllexport) std::size_t chromyx_fixture_length(const char* text) {
    return std::string(text).size();
}
