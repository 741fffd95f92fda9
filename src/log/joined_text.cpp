/*
 * Measures the parts before copying them, so one reservation covers every append.
 */
#include "src/log/joined_text.hpp"

#include <cstddef>

void AppendText(std::string& text, std::initializer_list<std::string_view> parts) {
    std::size_t size = text.size();
    for (const std::string_view part : parts) size += part.size();
    // This can move the buffer, so no part may view text itself.
    text.reserve(size);
    for (const std::string_view part : parts) text.append(part.data(), part.size());
}

std::string JoinedText(std::initializer_list<std::string_view> parts) {
    std::string text;
    AppendText(text, parts);
    return text;
}
