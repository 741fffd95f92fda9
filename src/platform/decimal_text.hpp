#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Numbers as text, written and read without the runtime's formatting.

// Plain base-10 text: a minus sign for negative numbers, no plus sign, no leading zeros.
std::string ToDecimalText(std::int64_t value);
// Upper-case base-16 digits, at least minDigits of them (leading zeros make up the rest).
std::string ToHexText(std::uint32_t value, std::size_t minDigits = 1);

// What reading a number from the start of a text found.
struct DecimalPrefix {
    enum class Kind {
        kNumber,    // value holds it; the text's first `length` characters were read
        kNoDigits,  // no digit where one must be
        kTooLarge,  // the digits make a number above the largest 32-bit value
        kTooSmall,  // ... or, after a minus sign, below the smallest
    };
    Kind kind = Kind::kNoDigits;
    std::int32_t value = 0;
    std::size_t length = 0;
};

// Leading white space, an optional sign, then the longest run of digits; the rest is ignored.
[[nodiscard]] DecimalPrefix ReadDecimalPrefix(const char* text);
