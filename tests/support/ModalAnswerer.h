#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace tambrix::testing {

// Answers the application's modal dialogs while the object lives, as a user at the screen would: each
// message box is recorded, handed to `onMessage` and answered with `answer`; any other dialog is handed to
// `onDialog` and then rejected. Polls from a timer, so it also answers inside the nested loops of a running
// check.
class ModalAnswerer {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };

    ModalAnswerer() {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    std::vector<Seen> seen;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<void(QDialog&)> onDialog;
    std::function<void(QMessageBox&)> onMessage; // called before a message box is answered
    bool paused = false;                         // while true, the dialogs are left open

private:
    void poll() {
        if (paused)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* def = box->defaultButton();
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                            def ? box->standardButton(def) : QMessageBox::NoButton});
            if (onMessage)
                onMessage(*box);
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (onDialog)
                onDialog(*dialog);
            if (dialog->isVisible()) // unless onDialog has closed it
                dialog->reject();
        }
    }

    QTimer m_timer;
};

} // namespace tambrix::testing
