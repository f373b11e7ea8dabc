#pragma once

#include "base/TextEncoding.h"
#include "platform/FolderListing.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace tambrix::platform {
class SystemServices;
}

namespace tambrix::shell {

// The file-open dialog of a machine whose files are not this desktop's (a simulated one): its drives,
// folders and files as the services list them, under the labels of Qt's own file dialog (in the language
// of Qt's texts). "Look in" holds the drives and the folders down to the one shown; the list shows that
// folder's subfolders and the files that match the chosen filter; a double click or Enter opens a folder
// or takes a file. The file name field takes a name, or a path from the folder shown, its drive or a
// drive of its own; a folder opens, a file is taken, anything else is reported as not found. Texts are
// UTF-8 here and the back end's encoding towards the services.
class MachineFileDialog final : public QDialog {
public:
    // Opens in the folder of `fieldPath` (the path field's text; relative to the machine's current
    // folder where it is), or the nearest folder above it that exists, else the current folder; the
    // file name field gets `fileName`, without its folder where that is the folder shown.
    MachineFileDialog(platform::SystemServices& services, const QString& fieldPath, const QString& fileName,
                      const QStringList& nameFilters, QWidget* parent = nullptr);

    // The folder shown, as the machine writes it ("C:\APPS").
    QString folder() const { return text(m_listing.path); }
    // The file taken, with its folder ("C:\APPS\EDIT.EXE"); empty until one is.
    QString selectedPath() const { return m_selected; }

private:
    // The steps of building the dialog, in this order: the controls and their labels, the buttons, the grid
    // they sit in, what each control does.
    void buildControls(const QStringList& nameFilters);
    void buildButtons();
    void layOut();
    void connectControls();
    // The folder to open in: that of `fieldPath`, or the nearest one above it that exists, else the current
    // folder; nullopt when none of them can be listed.
    std::optional<platform::FolderListing> startFolder(const QString& fieldPath) const;
    // Writes `fileName` into the file name field (without its folder where that is the folder shown), makes
    // the list's item of that name the current one, and leaves the field focused with its text selected.
    void showFileName(const QString& fileName);

    QString text(const std::string& bytes) const;
    std::string bytes(const QString& text) const;
    std::optional<platform::FolderListing> listing(const QString& path) const;
    // The folder that holds `path`, as written there ("C:\APPS" for "C:\APPS\EDIT.EXE", "C:\" for "C:\X",
    // "C:" for "C:X", "." for a bare name).
    static QString folderOf(const QString& path);
    static QString nameIn(const QString& path);
    // `name` in the folder shown as a path: a path with a drive as it is, one from a root on the shown
    // folder's drive, anything else below the shown folder.
    QString fromShownFolder(const QString& name) const;
    QString join(const std::string& folder, const QString& name) const;

    void showFolder(platform::FolderListing listing);
    void fillLookIn();
    void fillList();
    void onItemActivated(QListWidgetItem* item);
    void onOpen();
    void take(const QString& path);

    platform::SystemServices& m_services;
    TextEncoding m_encoding;
    platform::FolderListing m_listing;
    QString m_selected;

    QComboBox* m_lookIn = nullptr;
    QToolButton* m_toParent = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_fileName = nullptr;
    QComboBox* m_fileType = nullptr;
    QLabel* m_lookInLabel = nullptr;
    QLabel* m_fileNameLabel = nullptr;
    QLabel* m_fileTypeLabel = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_open = nullptr;
};

} // namespace tambrix::shell
