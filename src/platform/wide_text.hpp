#pragma once

#include <string>
#include <string_view>

// Names the system gives and takes in UTF-16, and the plugin's own texts, which are ASCII.

// ASCII text in UTF-16, character for character.
std::wstring WidenedAscii(std::string_view text);
// UTF-16 text in UTF-8; a lone surrogate, which no UTF-8 can hold, becomes U+FFFD.
std::string Utf8Text(std::wstring_view text);
// UTF-8 text in UTF-16.
std::wstring Utf16Text(std::string_view text);
