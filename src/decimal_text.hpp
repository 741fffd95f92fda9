#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Plain base-10 text: a minus sign for negative numbers, no plus sign, no leading zeros.
std::string ToDecimalText(std::int32_t value);

// Leading white space, an optional sign, then the longest run of digits; the rest is ignored.
// Empty when there is no digit where one must be or the number does not fit 32 bits.
std::optional<std::int32_t> ParseDecimalPrefix(const char* text);
