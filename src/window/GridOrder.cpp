/*
 * Sorts the result grid's rows by one column without losing the order the check gave them.
 * RowsBelowHeader copies the rows out, NextGridOrder picks the order that follows a header click,
 * and ArrangeGridRows sorts positions into that copy and writes the cells back. The caller must
 * keep the copy in the check's order, since sorting never changes it and the order is restored
 * from it.
 */
#include "window/GridOrder.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace tambrix::window {

namespace {

bool isNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compareCells(std::string_view a, std::string_view b) {
    if (isNumber(a) && isNumber(b)) {
        // Without leading zeros the longer text is the larger number, so nothing is converted and
        // nothing can overflow: 007 against 12 becomes 7 against 12 and sorts first. Zeros alone
        // become empty and compare equal.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    return LowerAscii(a).compare(LowerAscii(b));
}

} // namespace

GridOrder NextGridOrder(GridOrder now, int column) {
    if (now.column != column)
        return {column, false};
    if (!now.descending)
        return {column, true};
    return {};
}

GridRows RowsBelowHeader(const ResultGrid& grid) {
    GridRows rows;
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
        rows.push_back(grid.row(row));
    return rows;
}

void ArrangeGridRows(ResultGrid& grid, const GridRows& rows, GridOrder order) {
    std::vector<std::size_t> shown(rows.size());
    std::iota(shown.begin(), shown.end(), std::size_t{0});
    if (order.column >= 0 && order.column < ResultGrid::ColumnCount) {
        const auto column = static_cast<std::size_t>(order.column);
        // Descending swaps the test instead of reversing the result, so equal rows keep the
        // check's order both ways.
        std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
            const int compared = compareCells(rows[a][column], rows[b][column]);
            return order.descending ? compared > 0 : compared < 0;
        });
    }
    const int first = grid.fixedRows();
    for (std::size_t at = 0; at < shown.size(); ++at) {
        for (int column = 0; column < ResultGrid::ColumnCount; ++column)
            grid.setCell(column, first + static_cast<int>(at),
                         rows[shown[at]][static_cast<std::size_t>(column)]);
    }
}

} // namespace tambrix::window
