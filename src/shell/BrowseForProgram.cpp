#include "shell/BrowseForProgram.h"

#include "base/Texts.h"
#include "platform/SystemServices.h"
#include "shell/ExecutableFilesFilter.h"
#include "shell/MachineFileDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

namespace tambrix::shell {

namespace {

// The folder of `fieldPath` on this desktop (relative paths from our current directory), or the nearest
// folder above it that exists.
QString desktopFolderOf(const QString& fieldPath) {
    QString folder = QFileInfo(fieldPath.isEmpty() ? QStringLiteral(".") : fieldPath).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

std::optional<QString> browseDesktop(const QString& fieldPath, QWidget* parent) {
    const QString executables = QString::fromUtf8(kExecutableFilesFilter);
    QFileDialog dialog(parent);
    dialog.setObjectName("CMDialog");
    // The executable-files filter sits between Qt's own dialog and its model; a desktop's native dialog
    // would take no such filter.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* filter = new ExecutableFilesFilter(&dialog);
    dialog.setProxyModel(filter);
    dialog.setNameFilters(
        {executables, QString::fromUtf8(kProgramFilter), QString::fromUtf8(kAllFilesFilter)});
    filter->setOn(true);
    // The filter follows the filter box, whether the user or the program changes it (the dialog's own
    // filterSelected signal tells only of the user's choice).
    const auto follow = [filter, executables](const QString& chosen) {
        filter->setOn(chosen == executables);
    };
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::connect(types, &QComboBox::currentTextChanged, filter, follow);
    else
        QObject::connect(&dialog, &QFileDialog::filterSelected, filter, follow);

    const QString folder = desktopFolderOf(fieldPath);
    dialog.setDirectory(folder);
    // The file name goes without its folder where that is the folder shown (Qt would otherwise go to the
    // folder of the cut name, which may not exist).
    if (const QString name = fieldPath.left(kBrowseNameLimit); !name.isEmpty()) {
        const QFileInfo cut(name);
        dialog.selectFile(cut.absolutePath() == folder ? cut.fileName() : name);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> BrowseForProgram(platform::SystemServices& services, const QString& fieldPath,
                                        QWidget* parent) {
    if (services.drives().empty())
        return browseDesktop(fieldPath, parent);
    MachineFileDialog dialog(services, fieldPath, fieldPath.left(kBrowseNameLimit),
                             {QString::fromUtf8(kProgramFilter), QString::fromUtf8(kAllFilesFilter)}, parent);
    dialog.setObjectName("CMDialog");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty())
        return std::nullopt;
    return dialog.selectedPath();
}

} // namespace tambrix::shell
