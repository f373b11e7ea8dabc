#include "check/ResultGrid.h"

namespace tambrix {

ResultGrid::ResultGrid() : m_rows(2) {}

void ResultGrid::setRowCount(int count) {
    if (count < 1)
        count = 1;
    if (count <= m_fixedRows)
        m_fixedRows = count - 1;
    m_rows.resize(static_cast<std::size_t>(count));
}

const char* ColumnHeaderText(int column, int language) {
    static constexpr const char* kGerman[ResultGrid::ColumnCount] = {
        "Name", "Produktname", "Filename", "Fileversion", "Filegrösse", "Filedatum", "Filezeit", "Check"};
    static constexpr const char* kEnglish[ResultGrid::ColumnCount] = {
        "Name", "Productname", "Filename", "Fileversion", "Filesize", "Filedate", "Filetime", "Check"};
    if (column < 0 || column >= ResultGrid::ColumnCount)
        return "";
    return language == 1 ? kGerman[column] : kEnglish[column];
}

} // namespace tambrix
