#pragma once

#include "base/Language.h"
#include "survey/ResultColumns.h"

#include <array>
#include <string>
#include <vector>

namespace tambrix {

// The result grid: a text cell in each result column (ResultColumns.h), a header row that starts as the one
// fixed row, and one row per result module. The Qt view shows it; the clipboard text and the printed report
// read its cells. Cell texts are in the back end's encoding.
class ResultGrid {
public:
    static constexpr int ColumnCount = ResultColumnCount;

    // Before the first check: the header row (fixed) and one empty row.
    ResultGrid();

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int fixedRows() const { return m_fixedRows; }
    // A count below 1 is taken as 1; a count not above the fixed rows first lowers them to the count
    // minus one, for good. Rows that stay keep their texts; new rows are empty.
    void setRowCount(int count);

    const std::string& cell(int column, int row) const { return m_rows.at(row).at(column); }
    void setCell(int column, int row, std::string text) { m_rows.at(row).at(column) = std::move(text); }
    const std::string& cell(ResultColumn column, int row) const { return cell(ColumnIndex(column), row); }
    void setCell(ResultColumn column, int row, std::string text) {
        setCell(ColumnIndex(column), row, std::move(text));
    }
    const std::array<std::string, ColumnCount>& row(int row) const { return m_rows.at(row); }

private:
    std::vector<std::array<std::string, ColumnCount>> m_rows;
    int m_fixedRows = 1;
};

// The grid's header text of a column in `language`, in UTF-8; empty for a column outside 0 to 7.
const char* ColumnHeaderText(int column, Language language);

} // namespace tambrix
