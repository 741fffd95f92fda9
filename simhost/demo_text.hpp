#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the host's texts and paint colours look on a terminal with ANSI colours, or without
// colour codes (for a file, or when NO_COLOR is set).
namespace simhost {

// A help text as the host shows it: "~r~" turns the rest red, "~g~" green; without colour
// the codes are left out.
std::string RenderedHelpText(const char* text, bool colour);

// A car in its paint colour followed by the colour number: a fixed palette walks the hue
// circle over the cycled colours 127..228; any other number shows grey. Seven columns wide.
// Without colour, "car" and the number.
std::string PaintCell(std::uint8_t colour, bool withColour);

// "Tab", "R", ... joined with "+".
std::string KeyNames(const std::vector<int>& keys);

}  // namespace simhost
