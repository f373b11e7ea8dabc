/*
 * Presents a ResultGrid to Qt's views without copying it: cells are read from the grid and
 * converted to Unicode whenever a view asks. The grid must therefore outlive the model, and
 * whoever changes it has to call refresh() afterwards.
 */
#include "shell/ResultGridModel.h"

namespace tambrix::shell {

ResultGridModel::ResultGridModel(const ResultGrid& grid, TextEncoding encoding, QObject* parent)
    : QAbstractTableModel(parent), m_grid(grid), m_encoding(encoding) {}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_grid.rowCount() - m_grid.fixedRows();
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ResultGrid::ColumnCount;
}

QString ResultGridModel::text(int column, int gridRow) const {
    return QString::fromStdString(ToUtf8(m_grid.cell(column, gridRow), m_encoding));
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // View rows are counted from below the fixed rows: with one fixed row, view row 0 is grid row
    // 1, and a grid of 5 rows shows 4. With none, both numbers agree.
    return text(index.column(), index.row() + m_grid.fixedRows());
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !headerIsFixed())
        return {};
    return text(section, 0);
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// A full reset makes the views ask again for row count, header and cells, so a header row that
// came or went is noticed too; they lose their selection.
void ResultGridModel::refresh() {
    beginResetModel();
    endResetModel();
}

} // namespace tambrix::shell
