/*
 * Lays the grid out in two passes, because a column's width is known only after all its cells have
 * been seen. The first pass converts and cleans every cell, keeps the result and records the
 * widest text per column; the second writes the kept texts, so what was measured is exactly what
 * is printed.
 */
#include "output/TableText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tambrix {

namespace {

// Characters in a UTF-8 text: every byte that does not continue a character.
std::size_t characterCount(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx. For "ü", bytes C3 BC, only C3 is counted, giving
    // 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void appendLine(std::string& out, const std::array<std::string, ResultGrid::ColumnCount>& cells,
                const std::array<std::size_t, ResultGrid::ColumnCount>& widths) {
    std::string line;
    for (int column = 0; column < ResultGrid::ColumnCount; ++column) {
        if (column > 0)
            line += "  ";
        line += cells[column];
        if (column + 1 < ResultGrid::ColumnCount)
            line.append(widths[column] - characterCount(cells[column]), ' ');
    }
    // In a line of nothing but blanks the search gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
}

} // namespace

std::string TableText(const ResultGrid& grid, TextEncoding encoding) {
    std::vector<std::array<std::string, ResultGrid::ColumnCount>> rows(
        static_cast<std::size_t>(grid.rowCount()));
    std::array<std::size_t, ResultGrid::ColumnCount> widths{};
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int column = 0; column < ResultGrid::ColumnCount; ++column) {
            std::string text = ToUtf8(grid.cell(column, row), encoding);
            // Must come before TerminalText, which would otherwise turn these characters into
            // escapes.
            std::replace_if(
                text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
            text = TerminalText(text);
            // Measured after escaping, since an escape can take more columns than the byte it
            // replaces.
            widths[column] = std::max(widths[column], characterCount(text));
            rows[static_cast<std::size_t>(row)][column] = std::move(text);
        }

    std::string out;
    // A grid without rows has no header, and front() on an empty vector is undefined.
    if (rows.empty())
        return out;
    appendLine(out, rows.front(), widths);
    std::array<std::string, ResultGrid::ColumnCount> underline;
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        underline[column].assign(std::max<std::size_t>(widths[column], 1), '-');
    appendLine(out, underline, widths);
    for (std::size_t row = 1; row < rows.size(); ++row)
        appendLine(out, rows[row], widths);
    return out;
}

} // namespace tambrix
