#include "shell/AboutDialog.h"

#include "base/Texts.h"
#include "shell/Hourglass.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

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
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(silver);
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
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutDialog::load(Language language) {
    setWindowTitle(QString::fromUtf8(TextsFor(language).aboutCaption));
    m_text = AboutText(language);
    // The label breaks its lines at each CR LF.
    m_label->setText(QString::fromStdString(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_label->adjustSize();
    SetHourglass(false);
}

} // namespace tambrix::shell
