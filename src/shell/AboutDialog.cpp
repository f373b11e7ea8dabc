#include "shell/AboutDialog.h"

#include "base/Texts.h"
#include "shell/DesignedColours.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace tambrix::shell {

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/tambrix/tambrix.png"));
}

AboutDialog::AboutDialog(Language language, QWidget* parent) : QDialog(parent) {
    setObjectName("VerInfo");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(420, 242);
    setAutoFillBackground(true);
    setPalette(AboutPalette(palette()));
    QFont system(QStringLiteral("System"));
    system.setPixelSize(13);
    setFont(system);
    QFont sansSerif(QStringLiteral("MS Sans Serif"));
    sansSerif.setPixelSize(12);

    auto* symbol = new QLabel(this);
    symbol->setObjectName("Symbol");
    symbol->setGeometry(10, 16, 32, 32);
    symbol->setPixmap(ProgramIcon().pixmap(32, 32));

    auto* ok = new QPushButton(QString::fromUtf8(kAboutOkCaption), this);
    ok->setObjectName("Command1");
    ok->setGeometry(358, 31, 53, 29);
    ok->setFont(sansSerif);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox1");
    group->setGeometry(54, 0, 289, 151);
    m_label = new QLabel(group);
    m_label->setObjectName("SLabel0");
    m_label->move(10, 12);
    m_label->setFont(sansSerif);
    m_label->setTextFormat(Qt::PlainText);

    ok->setFocus();
    load(language);
    // Until the window manager has framed the dialog, its frame is taken to be the owner window's.
    if (parent && parent->window()->frameGeometry() != parent->window()->geometry()) {
        const QWidget* owner = parent->window();
        m_assumedFrame = QMargins(owner->geometry().left() - owner->frameGeometry().left(),
                                  owner->geometry().top() - owner->frameGeometry().top(),
                                  owner->frameGeometry().right() - owner->geometry().right(),
                                  owner->frameGeometry().bottom() - owner->geometry().bottom());
    }
    centreOnScreen();
}

void AboutDialog::centreOnScreen() {
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    const bool framed = frameGeometry() != geometry();
    // With assumed margins of 4 left, 24 top, 4 right and 4 bottom, the 420 x 242 dialog counts as
    // 428 x 270; on a 1024 x 768 screen at 0,0 its frame then goes to 298,249.
    const QSize outer = framed ? frameGeometry().size() : geometry().marginsAdded(m_assumedFrame).size();
    const QRect area = where->geometry();
    move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
    // Cleared once the real frame was used, so that a later move by the user is not undone.
    m_centrePending = !framed;
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The zero timer runs from the event loop, after this handler has returned; with the dialog as
    // its context it is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_centrePending)
            centreOnScreen();
    });
}

void AboutDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The frame's size is known once the window manager has framed the dialog, some events after it showed.
    if (m_centrePending && isVisible() && frameGeometry() != geometry())
        centreOnScreen();
}

void AboutDialog::load(Language language) {
    setWindowTitle(QString::fromUtf8(TextsFor(language).aboutCaption));
    m_text = AboutText(language);
    // The label breaks its lines at each CR LF.
    m_label->setText(QString::fromStdString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_label->adjustSize();
}

} // namespace tambrix::shell
