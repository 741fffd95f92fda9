#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simhost/options.hpp"

// The syntaxes of the options' values. Each returns false on text it does not accept.
namespace simhost {

// A whole decimal number that fits 32 bits.
bool ParseInt(const std::string& text, std::int32_t& value);
// A build number, or "none" (0).
bool ParseBuild(const std::string& text, std::int32_t& build);
// Slot letters L l F f, each optionally preceded by a count: "3L2F".
bool ParseSlots(const std::string& text, std::vector<std::int8_t>& flags);
// "F:N"
bool ParseCountChange(const std::string& text, CountChange& change);
// "F1-F2" or "F"
bool ParseFrameRange(const std::string& text, FrameRange& range);
// "F1-F2:VK+VK" or "F:VK"
bool ParseKeyRange(const std::string& text, KeyRange& range);
// "F:MS"
bool ParseStall(const std::string& text, Stall& stall);
// "NAME:N" or "NAME:N:F1-F2"
bool ParseDiskFull(const std::string& text, DiskFull& diskFull);

}  // namespace simhost
