#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Plain base-10 text: a minus sign for negative numbers, no plus sign, no leading zeros.
std::string ToDecimalText(std::int32_t value);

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

// The same, empty unless a number was read.
[[nodiscard]] std::optional<std::int32_t> ParseDecimalPrefix(const char* text);
