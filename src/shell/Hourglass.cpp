/*
 * Mirrors one flag onto Qt's stack of override cursors, so that repeated calls push one entry and
 * each restore matches a push.
 */
#include "shell/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace tambrix::shell {

namespace {
bool g_busy = false;
}

void SetHourglass(bool busy) {
    if (busy == g_busy)
        return;
    g_busy = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

bool HourglassShown() {
    return g_busy;
}

} // namespace tambrix::shell
