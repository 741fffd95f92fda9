#include "pe_image.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint32_t kExportDirectory = 0;
constexpr std::uint32_t kImportDirectory = 1;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kMaxImports = 4096;  // stops a corrupt, unterminated table
constexpr std::uint32_t kImportByOrdinal = 0x80000000;

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
};

// Bounds-checked little-endian reads: a truncated file makes the parse fail, never crash.
class Reader {
  public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool u16(std::size_t offset, std::uint16_t& value) const {
        if (offset > bytes_.size() || bytes_.size() - offset < 2) return false;
        value = static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
        return true;
    }
    bool u32(std::size_t offset, std::uint32_t& value) const {
        std::uint16_t low = 0, high = 0;
        if (!u16(offset, low) || !u16(offset + 2, high)) return false;
        value = low | static_cast<std::uint32_t>(high) << 16;
        return true;
    }
    bool text(std::size_t offset, std::string& value) const {
        if (offset >= bytes_.size()) return false;
        const auto* begin = reinterpret_cast<const char*>(bytes_.data()) + offset;
        const void* end = std::memchr(begin, 0, bytes_.size() - offset);
        if (end == nullptr) return false;
        value.assign(begin, static_cast<const char*>(end));
        return true;
    }

  private:
    const std::vector<std::uint8_t>& bytes_;
};

class Image {
  public:
    Image(const Reader& reader, std::vector<Section> sections)
        : reader_(reader), sections_(std::move(sections)) {}

    bool fileOffset(std::uint32_t rva, std::size_t& offset) const {
        for (const Section& s : sections_) {
            const std::uint32_t size = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress < size &&
                rva - s.virtualAddress < s.rawSize) {
                offset = s.rawOffset + (rva - s.virtualAddress);
                return true;
            }
        }
        return false;
    }
    bool u32At(std::uint32_t rva, std::uint32_t& value) const {
        std::size_t offset = 0;
        return fileOffset(rva, offset) && reader_.u32(offset, value);
    }
    bool textAt(std::uint32_t rva, std::string& value) const {
        std::size_t offset = 0;
        return fileOffset(rva, offset) && reader_.text(offset, value);
    }

  private:
    const Reader& reader_;
    std::vector<Section> sections_;
};

bool ReadExports(const Image& image, std::uint32_t directoryRva, PeImage& pe) {
    std::uint32_t functionCount = 0, nameCount = 0, namesRva = 0;
    if (!image.u32At(directoryRva + 20, functionCount) ||
        !image.u32At(directoryRva + 24, nameCount) || !image.u32At(directoryRva + 32, namesRva))
        return false;
    pe.exportedFunctionCount = functionCount;
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint32_t nameRva = 0;
        std::string name;
        if (!image.u32At(namesRva + 4 * i, nameRva) || !image.textAt(nameRva, name)) return false;
        pe.exportedNames.push_back(name);
    }
    return true;
}

// One DLL's entries: 32-bit values, an ordinal where the top bit is set, else the address of a
// two-byte hint and the name; a zero ends them.
bool ReadImportedFunctions(const Image& image, std::uint32_t lookupRva, const std::string& dll,
                           PeImage& pe) {
    for (std::size_t i = 0; i < kMaxImports; ++i) {
        std::uint32_t entry = 0;
        if (!image.u32At(lookupRva + static_cast<std::uint32_t>(4 * i), entry)) return false;
        if (entry == 0) return true;
        std::string name;
        if ((entry & kImportByOrdinal) != 0) {
            name = "#" + std::to_string(entry & 0xFFFF);
        } else if (!image.textAt(entry + 2, name)) {
            return false;
        }
        pe.importedFunctions.push_back({dll, name});
    }
    return false;
}

bool ReadImports(const Image& image, std::uint32_t directoryRva, PeImage& pe) {
    for (std::size_t i = 0; i < kMaxImports; ++i) {
        const std::uint32_t descriptor =
            directoryRva + static_cast<std::uint32_t>(i * kImportDescriptorSize);
        std::uint32_t lookupRva = 0, nameRva = 0;
        if (!image.u32At(descriptor, lookupRva) || !image.u32At(descriptor + 12, nameRva))
            return false;
        if (lookupRva == 0 && nameRva == 0) return true;  // the all-zero terminator
        std::string name;
        if (!image.textAt(nameRva, name)) return false;
        pe.importedDlls.push_back(name);
        // The lookup table, or where it is missing the address table it fills at load.
        if (lookupRva == 0 && !image.u32At(descriptor + 16, lookupRva)) return false;
        if (!ReadImportedFunctions(image, lookupRva, name, pe)) return false;
    }
    return false;
}

}  // namespace

std::optional<PeImage> ParsePeImage(const std::vector<std::uint8_t>& bytes) {
    const Reader reader(bytes);
    PeImage pe;
    std::uint16_t dosMagic = 0;
    std::uint32_t peOffset = 0, signature = 0;
    if (!reader.u16(0, dosMagic) || dosMagic != 0x5a4d || !reader.u32(0x3c, peOffset) ||
        !reader.u32(peOffset, signature) || signature != kPeSignature)
        return std::nullopt;

    const std::size_t fileHeader = peOffset + 4;
    std::uint16_t sectionCount = 0, optionalHeaderSize = 0;
    std::uint32_t symbolTable = 0, symbolCount = 0;
    if (!reader.u16(fileHeader, pe.machine) || !reader.u16(fileHeader + 2, sectionCount) ||
        !reader.u32(fileHeader + 8, symbolTable) || !reader.u32(fileHeader + 12, symbolCount) ||
        !reader.u16(fileHeader + 16, optionalHeaderSize) ||
        !reader.u16(fileHeader + 18, pe.characteristics))
        return std::nullopt;
    pe.symbolCount = symbolCount;

    const std::size_t optionalHeader = fileHeader + 20;
    std::uint32_t directoryCount = 0;
    if (!reader.u16(optionalHeader, pe.optionalHeaderMagic) ||
        pe.optionalHeaderMagic != kOptionalHeaderMagicPe32 ||
        !reader.u32(optionalHeader + 92, directoryCount))
        return std::nullopt;
    auto directory = [&](std::uint32_t index, std::uint32_t& rva, std::uint32_t& size) {
        rva = size = 0;
        if (index >= directoryCount) return true;  // absent
        return reader.u32(optionalHeader + 96 + 8 * index, rva) &&
               reader.u32(optionalHeader + 100 + 8 * index, size);
    };

    std::vector<Section> sections;
    const std::size_t sectionTable = optionalHeader + optionalHeaderSize;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t header = sectionTable + i * kSectionHeaderSize;
        Section s{};
        if (!reader.u32(header + 8, s.virtualSize) || !reader.u32(header + 12, s.virtualAddress) ||
            !reader.u32(header + 16, s.rawSize) || !reader.u32(header + 20, s.rawOffset))
            return std::nullopt;
        std::string name(reinterpret_cast<const char*>(bytes.data()) + header, 8);
        name = name.substr(0, name.find('\0'));
        // A longer name, such as the debug sections', is "/" and its offset in the string table
        // that follows the symbol table.
        if (name.size() > 1 && name[0] == '/' && symbolTable != 0) {
            const std::size_t stringTable = symbolTable + std::size_t{18} * symbolCount;
            if (!reader.text(stringTable + std::strtoul(name.c_str() + 1, nullptr, 10), name))
                return std::nullopt;
        }
        pe.sectionNames.push_back(name);
        sections.push_back(s);
    }
    const Image image(reader, std::move(sections));

    std::uint32_t rva = 0, size = 0;
    if (!directory(kExportDirectory, rva, size)) return std::nullopt;
    if (size != 0 && !ReadExports(image, rva, pe)) return std::nullopt;
    if (!directory(kImportDirectory, rva, size)) return std::nullopt;
    if (size != 0 && !ReadImports(image, rva, pe)) return std::nullopt;
    return pe;
}
