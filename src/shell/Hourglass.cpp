#include "shell/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace tambrix::shell {

void SetHourglass(bool busy) {
    if (busy == HourglassShown())
        return;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

bool HourglassShown() {
    // Qt's override cursor is the one record of it: nothing else in the program sets a wait cursor there.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace tambrix::shell
