#pragma once

#include "app/LanguageSetting.h"
#include "check/ResultGrid.h"
#include "window/StartupWindow.h"

#include <array>
#include <string>
#include <vector>

namespace tambrix::platform {
class SystemServices;
}

namespace tambrix::window {

// Everything the main window takes from start-up: the application title, the language, the path field,
// the extended-search switch, the window's outer place and size, the grid's column widths and row height.
// The window reads these values from here and nowhere else.
struct StartValues {
    std::string applicationTitle;  // the title of the standard error message
    app::LanguageSetting language; // as the settings hold it; 0 before they are read
    bool applyLanguage = true;     // false after a failed start-up: the designed captions stay
    std::string programPath;       // UTF-8
    bool extendedSearch = false;
    bool endProgram = false;                      // the checked program is ended after each check
    std::vector<std::string> recentPrograms;      // UTF-8, newest first
    int left = 0, top = 0, width = 0, height = 0; // outer bounds in design pixels
    std::array<int, ResultGrid::ColumnCount> columnWidths{};
    int rowHeight = 0;
};

// The values of the window's form definition: title "Tambrix V2.2", language 0, empty path, the switch
// off, left 190, top 214, 649 x 539, the designed column widths and a row height of 15.
StartValues DesignedStartValues();

// Start-up's reading of TAMBRIX.INI in the back end's profile directory, through this machine's settings
// store (see ReadStartSettings), applied to `values` step by step, so that after a run-time error the
// values read before it stay and the rest keep what they held: the path, the language, the application
// title "Tambrix V2.3", the extended-search switch, the switch that ends the program, the outer bounds, the
// column widths, the row height from the screen's logical pixels per inch (divided by 6); then the language
// normalised and written at once. Throws the run-time errors of the settings (ConvertError, RangeError).
void LoadStartValues(StartValues& values, platform::SystemServices& services, int logicalDpiY);

// Moves the bounds to the top-left corner of the primary screen, keeping their size, when they lie on no
// screen of the desktop (a monitor that was unplugged). `screens` are the desktop's screens in desktop
// pixels, the primary one first; none leaves the bounds as they are.
void KeepOnAScreen(StartValues& values, const std::vector<WindowFrame>& screens);

// The close handler's writing of TAMBRIX.INI from what the window holds when it closes (the bounds of the
// normal window), in one atomic save; a file that cannot be written loses the values silently.
void SaveEndValues(const StartValues& values, platform::SystemServices& services);

} // namespace tambrix::window
