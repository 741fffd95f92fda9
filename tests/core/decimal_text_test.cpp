/*
 * Checks the conversions between integers and text: decimal and hexadecimal output, and the
 * reading of a signed decimal at the start of a text. The first parsing test looks at the value
 * alone, the second also at the kind and the length.
 */
#include "src/platform/decimal_text.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(DecimalText, WritesPlainDecimal) {
    EXPECT_EQ(ToDecimalText(250), "250");
    EXPECT_EQ(ToDecimalText(0), "0");
    EXPECT_EQ(ToDecimalText(-50), "-50");
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int.
    EXPECT_EQ(ToDecimalText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(ToDecimalText(4294967295U), "4294967295");  // a system error code
}

TEST(DecimalText, WritesUpperCaseHexWithLeadingZeros) {
    EXPECT_EQ(ToHexText(0), "0");
    // The second argument pads with zeros: 7 at width 2 gives "07".
    EXPECT_EQ(ToHexText(0x7, 2), "07");
    EXPECT_EQ(ToHexText(0xAB, 2), "AB");
    EXPECT_EQ(ToHexText(0x1234ABCD), "1234ABCD");
    EXPECT_EQ(ToHexText(0xFFFFFFFF), "FFFFFFFF");
}

TEST(DecimalText, ParsesPrefixOrNothing) {
    // Blanks may come before the sign but not after it, so "- 5" gives nothing. Leading zeros do
    // not count towards the range.
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"  \t42", 42},
        {"42abc", 42},
        {"-0", 0},
        {"+7", 7},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"- 5", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {"000000000000000000000000000012", 12},
    };
    for (const auto& c : cases) {
        const DecimalPrefix prefix = ReadDecimalPrefix(c.text);
        // The value counts only with kNumber; missing digits and a number out of range both become
        // nullopt here.
        const std::optional<std::int32_t> value = prefix.kind == DecimalPrefix::Kind::kNumber
                                                      ? std::optional(prefix.value)
                                                      : std::nullopt;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// What the settings' notes rest on: how far the number went, and why there was none.
TEST(DecimalText, ReadsHowMuchOfTheTextMadeTheNumber) {
    using Kind = DecimalPrefix::Kind;
    // The length runs from the start of the text, blanks and sign included: "  -7 ms" gives 4.
    // Without a number, value and length are both 0.
    const struct {
        const char* text;
        Kind kind;
        std::int32_t value;
        std::size_t length;
    } cases[] = {
        {"250", Kind::kNumber, 250, 3},
        {"1e3", Kind::kNumber, 1, 1},
        {"0x10", Kind::kNumber, 0, 1},
        {"  -7 ms", Kind::kNumber, -7, 4},
        {"+0", Kind::kNumber, 0, 2},
        {"", Kind::kNoDigits, 0, 0},
        {"-", Kind::kNoDigits, 0, 0},
        {"x1", Kind::kNoDigits, 0, 0},
        {"2147483648", Kind::kTooLarge, 0, 0},
        {"+99999999999999999999", Kind::kTooLarge, 0, 0},
        {"-2147483649", Kind::kTooSmall, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DecimalPrefix prefix = ReadDecimalPrefix(c.text);
        EXPECT_EQ(prefix.kind, c.kind);
        EXPECT_EQ(prefix.value, c.value);
        EXPECT_EQ(prefix.length, c.length);
    }
}

}  // namespace
