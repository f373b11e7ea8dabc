#pragma once

#include <QSortFilterProxyModel>

namespace tambrix::shell {

// A filter between the desktop's file dialog and its file system model: while it is on, the dialog shows
// folders and the files that this user may execute, and nothing else; while it is off, all that the
// dialog's own name filter lets through.
class ExecutableFilesFilter final : public QSortFilterProxyModel {
public:
    explicit ExecutableFilesFilter(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

    void setOn(bool on);
    bool isOn() const { return m_on; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_on = false;
};

} // namespace tambrix::shell
