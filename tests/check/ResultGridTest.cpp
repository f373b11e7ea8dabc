/*
 * Pins down the grid's row bookkeeping, where changing the row count can also change the number of
 * fixed rows, and the header texts of both languages.
 */
#include "check/ResultGrid.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

TEST(ResultGrid, StartsWithAFixedHeaderRowAndOneEmptyRow) {
    ResultGrid grid;
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.cell(7, 1), "");
}

TEST(ResultGrid, ARowCountNotAboveTheFixedRowsLowersThemForGood) {
    ResultGrid grid;
    grid.setCell(0, 0, "Name");
    grid.setRowCount(1);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.cell(0, 0), "Name");
    // The fixed row was given up at a count of 1, and growing again does not bring it back.
    grid.setRowCount(5);
    EXPECT_EQ(grid.fixedRows(), 0);
    grid.setRowCount(-3);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST(ColumnHeaderText, BothLanguages) {
    EXPECT_STREQ(ColumnHeaderText(4, Language::German), "Filegrösse");
    EXPECT_STREQ(ColumnHeaderText(4, Language::English), "Filesize");
}

} // namespace
} // namespace tambrix
