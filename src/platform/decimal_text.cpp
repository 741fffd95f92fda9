#include "src/platform/decimal_text.hpp"

#include <cctype>
#include <limits>

std::string ToDecimalText(std::int32_t value) {
    return std::to_string(value);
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
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        magnitude = magnitude * kRadix + (*p - '0');
        if (magnitude > limit) {
            result.kind =
                negative ? DecimalPrefix::Kind::kTooSmall : DecimalPrefix::Kind::kTooLarge;
            return result;
        }
    }
    result.kind = DecimalPrefix::Kind::kNumber;
    result.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    result.length = static_cast<std::size_t>(p - text);
    return result;
}

std::optional<std::int32_t> ParseDecimalPrefix(const char* text) {
    const DecimalPrefix prefix = ReadDecimalPrefix(text);
    if (prefix.kind != DecimalPrefix::Kind::kNumber) return std::nullopt;
    return prefix.value;
}
