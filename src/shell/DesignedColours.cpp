#include "shell/DesignedColours.h"

#include "window/FormDesign.h"

#include <QColor>

namespace tambrix::shell {

namespace {

constexpr QRgb kSilver = 0xC0C0C0;

// A colour in every colour group (active, inactive, disabled), so that a window without the focus shows it
// too.
void setAll(QPalette& palette, QPalette::ColorRole role, const QColor& colour) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
}

} // namespace

QPalette GridPalette(QPalette desktop) {
    const QColor yellow = QColor::fromRgb(window::kGridBackground);
    setAll(desktop, QPalette::Base, yellow);
    setAll(desktop, QPalette::AlternateBase, yellow);
    setAll(desktop, QPalette::Text, QColor::fromRgb(window::kGridText));
    return desktop;
}

QPalette AboutPalette(QPalette desktop) {
    const QColor silver = QColor::fromRgb(kSilver);
    const QColor black = Qt::black;
    setAll(desktop, QPalette::Window, silver);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        setAll(desktop, role, black);
    return desktop;
}

} // namespace tambrix::shell
