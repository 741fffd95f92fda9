#include "version_info.hpp"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

const char* const kStringNames[] = {"FileDescription",  "FileVersion", "InternalName",
                                    "OriginalFilename", "ProductName", "ProductVersion"};

std::array<std::uint16_t, 4> Split(DWORD high, DWORD low) {
    return {HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low)};
}

}  // namespace

std::optional<VersionInfo> ReadVersionInfo(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return std::nullopt;

    VersionInfo info;
    void* value = nullptr;
    UINT length = 0;
    char root[] = "\\";
    if (!VerQueryValueA(data.data(), root, &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    info.fileVersion = Split(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    info.productVersion = Split(fixed->dwProductVersionMS, fixed->dwProductVersionLS);

    char translation[] = "\\VarFileInfo\\Translation";
    if (!VerQueryValueA(data.data(), translation, &value, &length) || length < 4) return info;
    const auto* language = static_cast<const WORD*>(value);
    for (const char* name : kStringNames) {
        char query[96];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", language[0],
                      language[1], name);
        if (VerQueryValueA(data.data(), query, &value, &length) && length > 0)
            info.strings[name] = static_cast<const char*>(value);
    }
    return info;
}
