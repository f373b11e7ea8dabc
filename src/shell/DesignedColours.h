#pragma once

#include <QPalette>

namespace tambrix::shell {

// The designed colours over the desktop's palette: the roles set here keep their colours whatever palette
// the desktop (a dark theme, a style sheet's palette, a later change of the theme) gives, while the roles
// left alone (selection, scroll bars, the header) follow the desktop.

// The grid: black text on the designed yellow (window::kGridBackground), the empty area below the rows
// included.
QPalette GridPalette(QPalette desktop);
// The About dialog: black text on silver. Its button keeps the desktop's face and text, which belong
// together.
QPalette AboutPalette(QPalette desktop);

} // namespace tambrix::shell
