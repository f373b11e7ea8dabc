#pragma once

#include "base/Language.h"

#include <windows.h>

namespace tambrix::shell::win32 {

// The About dialog (VerInfo) in `language`, modal to `owner`: a fixed frame with a client area of 420 x 242
// design pixels, centred on the owner's monitor, silver, the program's icon (Symbol), the OK button
// Command1 ("&Ok", IDOK, the default and first in the tab order) and the group box GroupBox1 with the label
// SLabel0, which sizes itself to AboutText and breaks its lines at each CR LF. Scaled to the monitor's dpi,
// and again when it moves to a monitor of another. Returns once OK, Escape or the close box has closed it.
void ShowAboutDialog(HWND owner, Language language);

} // namespace tambrix::shell::win32
