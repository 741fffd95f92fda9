#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Text put together from its parts in one string, with no string of its own for each step:
// the log's lines and the notes are built this way, which keeps the plugin's code small.

// Adds the parts, in order, to the end of text.
void AppendText(std::string& text, std::initializer_list<std::string_view> parts);

// The parts, in order, as one text.
std::string JoinedText(std::initializer_list<std::string_view> parts);
