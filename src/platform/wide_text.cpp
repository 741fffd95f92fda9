/*
 * Converts text between UTF-16 and an 8-bit code page in two passes: the system first reports the
 * length needed, then fills a string of exactly that size.
 */
#include "src/platform/wide_text.hpp"

#include <windows.h>

namespace {
UINT SystemCodePage(CodePage page) {
    return page == CodePage::kUtf8 ? CP_UTF8 : CP_ACP;
}
}  // namespace

std::wstring WideText(std::string_view text, CodePage from) {
    // The system call rejects a size of zero, so empty text never reaches it.
    if (text.empty()) return {};
    const UINT page = SystemCodePage(from);
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
    // A failed call reports 0, so the caller gets an empty string, just as for empty text.
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) ::MultiByteToWideChar(page, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string NarrowText(std::wstring_view text, CodePage to) {
    if (text.empty()) return {};
    const UINT page = SystemCodePage(to);
    // UTF-8 takes no flags; it has no best fit to refuse.
    const DWORD flags = to == CodePage::kAnsi ? WC_NO_BEST_FIT_CHARS : 0;
    const int size = static_cast<int>(text.size());
    // The explicit size keeps a terminator out of the count: "é" gives 2 in UTF-8.
    const int length =
        ::WideCharToMultiByte(page, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(page, flags, text.data(), size, narrow.data(), length, nullptr,
                              nullptr);
    }
    return narrow;
}
