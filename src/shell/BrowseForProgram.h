#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tambrix::platform {
class SystemServices;
}

namespace tambrix::shell {

// The browse dialog's file name: at most this many characters of the path field.
inline constexpr int kBrowseNameLimit = 79;

// The file dialog of the Search button (the designed CMDialog), started in the folder of `fieldPath` (the
// path field's text) or the nearest folder above it, with the first kBrowseNameLimit characters of it as
// its file name. On a machine that the services list (drives() gives drives) it is that machine's own
// dialog with the filters "Programme (*.exe)" and "All files (*)"; on this desktop it is Qt's file dialog,
// with an executable-files filter first and those two after it. The chosen file's path, or nothing when
// the user cancels.
std::optional<QString> BrowseForProgram(platform::SystemServices& services, const QString& fieldPath,
                                        QWidget* parent);

} // namespace tambrix::shell
