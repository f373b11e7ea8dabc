/*
 * Keeps the grid's row count and fixed rows in step, and looks up the column headings.
 */
#include "check/ResultGrid.h"

#include "base/Texts.h"

namespace tambrix {

ResultGrid::ResultGrid() : m_rows(2) {}

void ResultGrid::setRowCount(int count) {
    if (count < 1)
        count = 1;
    // setRowCount(1) with one fixed row leaves none fixed, so at least one row stays unfixed.
    if (count <= m_fixedRows)
        m_fixedRows = count - 1;
    m_rows.resize(static_cast<std::size_t>(count));
}

const char* ColumnHeaderText(int column, Language language) {
    if (column < 0 || column >= ResultGrid::ColumnCount)
        return "";
    return TextsFor(language).columnHeadings.*ResultColumns[static_cast<std::size_t>(column)].heading;
}

} // namespace tambrix
