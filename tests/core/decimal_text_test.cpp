#include "src/decimal_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DecimalText, WritesPlainDecimal) {
    EXPECT_EQ(ToDecimalText(250), "250");
    EXPECT_EQ(ToDecimalText(0), "0");
    EXPECT_EQ(ToDecimalText(-50), "-50");
    EXPECT_EQ(ToDecimalText(-2147483647 - 1), "-2147483648");
}

TEST(DecimalText, ParsesPrefixOrNothing) {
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
    for (const auto& c : cases) EXPECT_EQ(ParseDecimalPrefix(c.text), c.value) << c.text;
}

}  // namespace
