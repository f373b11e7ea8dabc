#include "shell/SecondInstance.h"

#include "app/SecondInstanceArgument.h"

#include <QCoreApplication>
#include <QProcess>

namespace tambrix::shell {

void StartSecondInstance() {
    // On Linux, Qt takes the application's file path from /proc/self/exe: absolute, links resolved.
    StartSecondInstance(QCoreApplication::applicationFilePath());
}

SecondInstanceStart::SecondInstanceStart() : SecondInstanceStart(QCoreApplication::applicationFilePath()) {}

SecondInstanceStart::SecondInstanceStart(const QString& executable)
    : m_thread([executable] { StartSecondInstance(executable); }) {}

void StartSecondInstance(const QString& executable) {
    if (executable.isEmpty())
        return;
    // Detached: Qt's double fork leaves no child of ours, so nothing waits for it or is left a zombie.
    QProcess::startDetached(executable,
                            {QString::fromUtf8(app::SecondInstanceArgument.data(),
                                               static_cast<qsizetype>(app::SecondInstanceArgument.size()))});
}

} // namespace tambrix::shell
