#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One function a PE file imports: by name, or "#" and its ordinal.
struct ImportedFunction {
    std::string dll;
    std::string name;
};

// What the package test needs to know of a PE file, read from its headers and directories.
struct PeImage {
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t optionalHeaderMagic = 0;
    std::uint32_t symbolCount = 0;  // COFF symbols; stripping leaves none
    std::vector<std::string> sectionNames;
    std::uint32_t exportedFunctionCount = 0;
    std::vector<std::string> exportedNames;
    std::vector<std::string> importedDlls;
    std::vector<ImportedFunction> importedFunctions;
};

constexpr std::uint16_t kMachineI386 = 0x014c;
constexpr std::uint16_t kCharacteristicDll = 0x2000;
constexpr std::uint16_t kOptionalHeaderMagicPe32 = 0x010b;

// Empty when the bytes are not a well-formed 32-bit PE file.
std::optional<PeImage> ParsePeImage(const std::vector<std::uint8_t>& bytes);
