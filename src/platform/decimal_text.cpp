/*
 * Turns integers into text and reads a signed 32-bit number from the start of a text. Both writers
 * pass an unsigned magnitude to Digits, which knows nothing of signs; ToDecimalText puts the minus
 * in front itself. ReadDecimalPrefix works apart from them and tells failure through the result's
 * kind.
 */
#include "src/platform/decimal_text.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace {

// The one writer of digits: least significant first, then turned round.
std::string Digits(std::uint64_t magnitude, std::uint32_t radix, std::size_t minDigits) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string digits;
    // The body runs before the test, so zero still gives one digit. 10 in base 16 with four digits
    // gathers "A000", turned round to "000A".
    do {
        digits += kDigits[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0 || digits.size() < minDigits);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace

std::string ToDecimalText(std::int64_t value) {
    constexpr std::uint32_t kDecimal = 10;
    // The magnitude in unsigned arithmetic: the smallest value has no positive counterpart.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = Digits(magnitude, kDecimal, 1);
    return value < 0 ? "-" + digits : digits;
}

std::string ToHexText(std::uint32_t value, std::size_t minDigits) {
    constexpr std::uint32_t kHex = 16;
    return Digits(value, kHex, minDigits);
}

DecimalPrefix ReadDecimalPrefix(const char* text) {
    DecimalPrefix result;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return result;

    constexpr std::int64_t kRadix = 10;
    // The negative side reaches one further: "-2147483648" is a number, "2147483648" is too large.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        magnitude = magnitude * kRadix + (*p - '0');
        // Tested after each digit, so the 64-bit magnitude cannot overflow, however long the run.
        if (magnitude > limit) {
            result.kind =
                negative ? DecimalPrefix::Kind::kTooSmall : DecimalPrefix::Kind::kTooLarge;
            return result;
        }
    }
    result.kind = DecimalPrefix::Kind::kNumber;
    result.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    // White space and sign count too: " -12x" gives 4.
    result.length = static_cast<std::size_t>(p - text);
    return result;
}
