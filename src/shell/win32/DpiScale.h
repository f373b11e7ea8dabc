#pragma once

#include "window/FormDesign.h"

#include <windows.h>

namespace tambrix::shell::win32 {

// The form's design values are pixels of a screen with 96 pixels per inch; a window that is aware of each
// monitor's dpi draws with device pixels of its own monitor, and scales them. Device values are rounded to
// the nearest pixel, and so are design values read back.
class DpiScale {
public:
    explicit DpiScale(int dpi = 96) : m_dpi(dpi > 0 ? dpi : 96) {}
    int dpi() const { return m_dpi; }
    int device(int design) const { return ::MulDiv(design, m_dpi, 96); }
    int design(int device) const { return ::MulDiv(device, 96, m_dpi); }
    RECT device(const window::Place& place) const {
        return {device(place.left), device(place.top), device(place.left + place.width),
                device(place.top + place.height)};
    }

private:
    int m_dpi;
};

// The dpi of the monitor that `window` is on (GetDpiForWindow, Windows 10 version 1607 and later); on older
// systems the screen's logical pixels per inch, which is the system's dpi. A window of a program that is not
// aware of the monitors' dpi always gets 96, and Windows scales it as a whole.
int WindowDpi(HWND window);

// A font of the form at `scale`: its family (the outline face "Microsoft Sans Serif" for "MS Sans Serif",
// whose bitmap faces have no sizes for a scaled screen) and its pixel height as the character height.
HFONT MakeFont(const window::FontDesign& design, const DpiScale& scale);

} // namespace tambrix::shell::win32
