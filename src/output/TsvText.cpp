/*
 * Replaces field breaks in a copy of the grid and leaves the layout to ClipboardText, so the two
 * texts cannot drift apart. The caller's grid stays unchanged.
 */
#include "output/TsvText.h"

#include "output/ClipboardText.h"

#include <algorithm>

namespace tambrix {

bool HoldsFieldBreak(const std::string& text) {
    return text.find_first_of("\t\r\n") != std::string::npos;
}

std::string TsvText(const ResultGrid& grid, int* changedCells) {
    int changed = 0;
    ResultGrid safe = grid;
    for (int row = 0; row < safe.rowCount(); ++row)
        for (int column = 0; column < ResultGrid::ColumnCount; ++column) {
            if (!HoldsFieldBreak(safe.cell(column, row)))
                continue;
            std::string text = safe.cell(column, row);
            std::replace_if(
                text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
            safe.setCell(column, row, std::move(text));
            // Counts cells, not characters: "a\tb\nc" becomes "a b c" and adds 1.
            ++changed;
        }
    if (changedCells)
        *changedCells = changed;
    return ClipboardText(safe);
}

} // namespace tambrix
