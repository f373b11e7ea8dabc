/*
 * Pins the tab-separated text of a result grid: eight cells to a row, CR LF after the last row
 * too, and long cells left uncut.
 */
#include "output/ClipboardText.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

TEST(ClipboardText, HeaderOnlyAfterAnEmptyCheck) {
    ResultGrid grid;
    for (int column = 0; column < 8; ++column)
        grid.setCell(column, 0, ColumnHeaderText(column, Language::English));
    // A new grid has an empty data row, which this call removes.
    grid.setRowCount(1);
    EXPECT_EQ(ClipboardText(grid),
              "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n");
}

TEST(ClipboardText, EmptyCellsGiveAdjacentTabsAndEveryLineEnds) {
    ResultGrid grid;
    // Two rows without text give seven tabs and a line end each.
    EXPECT_EQ(ClipboardText(grid), "\t\t\t\t\t\t\t\r\n\t\t\t\t\t\t\t\r\n");
}

TEST(ClipboardText, LongRowsStayWhole) {
    ResultGrid grid;
    grid.setCell(2, 1, std::string(300, 'p'));
    grid.setCell(0, 0, "Name");
    const std::string text = ClipboardText(grid);
    EXPECT_EQ(text, "Name\t\t\t\t\t\t\t\r\n\t\t" + std::string(300, 'p') + "\t\t\t\t\t\r\n");
}

} // namespace
} // namespace tambrix
