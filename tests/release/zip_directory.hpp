#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One file of a zip archive, as its central directory lists it.
struct ZipEntry {
    std::string name;
    std::uint32_t crc32 = 0;
    std::uint32_t size = 0;  // uncompressed
};

// Empty when the bytes are not a zip archive with a readable central directory.
std::optional<std::vector<ZipEntry>> ReadZipDirectory(const std::vector<std::uint8_t>& bytes);

// The checksum zip keeps of every file.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes);
