#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the host's texts and paint colours look on a terminal with ANSI colours.
namespace simhost {

// A help text as the host shows it: "~r~" turns the rest red, "~g~" green.
std::string RenderedHelpText(const char* text);

// A car in its paint colour followed by the colour number: a fixed palette walks the hue
// circle over the cycled colours 127..228; any other number shows grey. Seven columns wide.
std::string PaintCell(std::uint8_t colour);

// "Tab", "R", ... joined with "+".
std::string KeyNames(const std::vector<int>& keys);

}  // namespace simhost
