/*
 * Lays out the named key codes as fixed-width text, reading them through KeyNamesBegin and
 * KeyNamesEnd, so a name added to that table appears here without a change to the layout.
 */
#include "src/keys/key_code_table.hpp"

#include <cstddef>
#include <iterator>

#include "src/platform/decimal_text.hpp"
#include "src/keys/key_names.hpp"

namespace {

// README layout: a code right-aligned, its name padded to the column.
constexpr std::size_t kColumns = 3;
constexpr std::size_t kCodeWidth = 3;
constexpr std::size_t kNameWidth = 19;

std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

std::string KeyCodeTableText() {
    // Column by column, so that the codes read downwards in order.
    const std::size_t count = static_cast<std::size_t>(KeyNamesEnd() - KeyNamesBegin());
    // Rounded up so that the remainder gets a row too: 94 names in 3 columns make (94 + 2) / 3 =
    // 32 rows.
    const std::size_t rows = (count + kColumns - 1) / kColumns;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line = " ";
        for (std::size_t column = 0; column < kColumns; ++column) {
            const std::size_t index = column * rows + row;
            // The last column may run short: with 94 names, row 30 of column 2 would be index 94,
            // one past the end.
            if (index >= count) break;
            const KeyName& key = *std::next(KeyNamesBegin(), static_cast<std::ptrdiff_t>(index));
            line += " " + Padded(ToDecimalText(key.code), kCodeWidth, true) + " " +
                    Padded(key.name, kNameWidth, false);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}
