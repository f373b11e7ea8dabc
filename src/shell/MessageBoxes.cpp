#include "shell/MessageBoxes.h"

#include <QMessageBox>

namespace tambrix::shell {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void ShowMessageText(QWidget* owner, const std::string& text, const std::string& caption, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Information,
                    fromUtf8(caption), fromUtf8(text), QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool AskOkCancel(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Information, fromUtf8(caption), fromUtf8(text),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // Pressing Escape or closing the box counts as Cancel, so both give false.
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok;
}

} // namespace tambrix::shell
