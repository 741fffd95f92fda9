#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

// A file's Windows version resource, as the file's properties show it.
struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    // The strings of the first language listed in the resource, by name.
    std::map<std::string, std::string> strings;
};

// Empty when the file has no version resource.
std::optional<VersionInfo> ReadVersionInfo(const std::string& path);
