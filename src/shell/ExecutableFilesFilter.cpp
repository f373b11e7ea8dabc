#include "shell/ExecutableFilesFilter.h"

#include <QFileSystemModel>

namespace tambrix::shell {

void ExecutableFilesFilter::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    invalidateRowsFilter();
}

bool ExecutableFilesFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!m_on || !files)
        return true;
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    // The permissions as the model read them: for this user, through a link to its target.
    return files->isDir(index) || files->permissions(index).testFlag(QFileDevice::ExeUser);
}

} // namespace tambrix::shell
