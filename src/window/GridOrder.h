#pragma once

#include "check/ResultGrid.h"

#include <array>
#include <string>
#include <vector>

namespace tambrix::window {

// The order of the grid's rows: as the check filled them (by name, column -1), or by one column's texts,
// ascending or descending.
struct GridOrder {
    int column = -1;
    bool descending = false;

    bool operator==(const GridOrder&) const = default;
};

// The order after a click on the header of `column`: another column's order sorts by it ascending; a click
// on the column sorted ascending sorts it descending, and one more gives the check's own order back.
GridOrder NextGridOrder(GridOrder now, int column);

// The rows below the grid's fixed rows, as a check left them.
using GridRows = std::vector<std::array<std::string, ResultGrid::ColumnCount>>;
GridRows RowsBelowHeader(const ResultGrid& grid);

// Puts `rows` (as RowsBelowHeader gave them) below the grid's fixed rows in `order`. Texts of digits alone
// compare as numbers, all others by their letters with ASCII case folded; rows that compare equal keep the
// check's order.
void ArrangeGridRows(ResultGrid& grid, const GridRows& rows, GridOrder order);

} // namespace tambrix::window
