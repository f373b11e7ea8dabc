/*
 * Shows modal message boxes and returns once the user has answered. ShowStandardError puts its
 * text and a shortened caption together and hands both to ShowMessageText; AskOkCancel builds a
 * box of its own and turns the button pressed into a bool.
 */
#include "shell/MessageBoxes.h"

#include <QMessageBox>

namespace tambrix::shell {

namespace {

// Counted in UTF-16 units after decoding, not in bytes: a title of 63 letters "ü" takes 126 bytes
// in UTF-8 and is still kept whole.
constexpr qsizetype kTitleLimit = 63;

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

std::string StandardErrorCaption(const std::string& applicationTitle) {
    return QString::fromStdString(applicationTitle).left(kTitleLimit).toStdString();
}

void ShowStandardError(QWidget* owner, const std::string& applicationTitle, const std::string& errorText) {
    ShowMessageText(owner, errorText + ".", StandardErrorCaption(applicationTitle), MessageIcon::Stop);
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
