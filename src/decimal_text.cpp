/*
 * Turns 32-bit integers into decimal text and reads them back from the start of a C string,
 * without exceptions for bad input when parsing.
 */
#include "src/decimal_text.hpp"

#include <cctype>
#include <limits>

std::string ToDecimalText(std::int32_t value) {
    return std::to_string(value);
}

// Skips leading whitespace, takes one optional sign and stops at the first non-digit: " -12x"
// gives -12, "x12" nothing.
std::optional<std::int32_t> ParseDecimalPrefix(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;

    constexpr std::int64_t kRadix = 10;
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        magnitude = magnitude * kRadix + (*p - '0');
        // Tested at each digit, so magnitude cannot outgrow 64 bits however long the text.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}
