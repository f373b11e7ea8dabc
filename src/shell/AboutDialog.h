#pragma once

#include "base/Language.h"

#include <QDialog>

class QLabel;

namespace tambrix::shell {

// The About dialog: the icon, the product line in the language in force when it is made, five lines
// about the tool, and an OK button. Fixed size, its frame centred on the screen; a new one is made for each
// showing.
class AboutDialog final : public QDialog {
public:
    AboutDialog(Language language, QWidget* parent = nullptr);

    // The label's text as set, with its CR LF line ends.
    const std::string& productText() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The designed dialog's Form_Load: the caption and the label in the language (the normal cursor that it
    // also sets is the main window model's, before it asks for the dialog).
    void load(Language language);
    // Places the dialog's frame, title bar and borders included, in the middle of its screen.
    void centreOnScreen();

    QLabel* m_label;
    std::string m_text;
    QMargins m_assumedFrame; // the frame taken for the dialog's own until it is known
    bool m_centrePending = true;
};

// The program's icon, 32 x 32 pixels.
QIcon ProgramIcon();

} // namespace tambrix::shell
