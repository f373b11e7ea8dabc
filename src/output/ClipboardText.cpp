/*
 * Builds the text row by row, putting the tab before each cell but the first so that no row gains
 * an extra one.
 */
#include "output/ClipboardText.h"

namespace tambrix {

std::string ClipboardText(const ResultGrid& grid) {
    std::string text;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < ResultGrid::ColumnCount; ++column) {
            if (column > 0)
                text.push_back('\t');
            text += grid.cell(column, row);
        }
        text += "\r\n";
    }
    return text;
}

} // namespace tambrix
