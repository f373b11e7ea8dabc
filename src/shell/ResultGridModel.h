#pragma once

#include "base/TextEncoding.h"
#include "check/ResultGrid.h"

#include <QAbstractTableModel>

namespace tambrix::shell {

// The Qt face of the result grid. While the grid has its fixed header row, row 0 is the view's header
// and the other rows are its rows; once the fixed row is gone (a check that found nothing), row 0 is an
// ordinary row. Cells are the back end's bytes shown as Unicode; nothing can be edited.
class ResultGridModel final : public QAbstractTableModel {
public:
    ResultGridModel(const ResultGrid& grid, TextEncoding encoding, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // True while row 0 is shown as the header.
    bool headerIsFixed() const { return m_grid.fixedRows() > 0; }
    // Tells the views that the grid's cells or rows changed.
    void refresh();

private:
    QString text(int column, int gridRow) const;

    const ResultGrid& m_grid;
    TextEncoding m_encoding;
};

} // namespace tambrix::shell
