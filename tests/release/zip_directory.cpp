#include "zip_directory.hpp"

namespace {

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

}  // namespace

std::optional<std::vector<ZipEntry>> ReadZipDirectory(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kEndOfDirectorySize) return std::nullopt;
    // The end record sits at the very end unless the archive has a comment; zip writes none.
    const std::size_t end = bytes.size() - kEndOfDirectorySize;
    if (U32(bytes, end) != kEndOfDirectorySignature) return std::nullopt;
    const std::uint32_t count = U16(bytes, end + 10);
    std::size_t at = U32(bytes, end + 16);

    std::vector<ZipEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at > end || end - at < kDirectoryEntrySize ||
            U32(bytes, at) != kDirectoryEntrySignature)
            return std::nullopt;
        const std::size_t nameLength = U16(bytes, at + 28);
        const std::size_t variableLength = nameLength + U16(bytes, at + 30) + U16(bytes, at + 32);
        if (end - at - kDirectoryEntrySize < variableLength) return std::nullopt;
        ZipEntry entry;
        entry.crc32 = U32(bytes, at + 16);
        entry.size = U32(bytes, at + 24);
        entry.name.assign(
            bytes.begin() + static_cast<std::ptrdiff_t>(at + kDirectoryEntrySize),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + kDirectoryEntrySize + nameLength));
        entries.push_back(entry);
        at += kDirectoryEntrySize + variableLength;
    }
    return entries;
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
