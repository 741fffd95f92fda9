#pragma once

#include <string>
#include <string_view>

// The one conversion between the system's UTF-16 and the 8-bit texts of the plugin: UTF-8 for
// names the plugin shows or logs, the ANSI code page for what the profile calls read and write.
enum class CodePage { kUtf8, kAnsi };

// 8-bit text in UTF-16.
std::wstring WideText(std::string_view text, CodePage from = CodePage::kUtf8);
// UTF-16 text in 8 bits. A lone surrogate, which no UTF-8 can hold, becomes U+FFFD; a character
// the ANSI code page cannot hold becomes "?", never the look-alike its best fit would give:
// "true" in full-width letters must not read as "true".
std::string NarrowText(std::wstring_view text, CodePage to = CodePage::kUtf8);
