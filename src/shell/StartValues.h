#pragma once

#include "check/ResultGrid.h"

#include <array>
#include <string>

namespace tambrix::platform {
class SystemServices;
}

namespace tambrix::shell {

// Everything the main window takes from start-up: the application title, the language, the path field,
// the extended-search switch, the window's outer place and size, the grid's column widths and row height.
// The window reads these values from here and nowhere else.
struct StartValues {
    std::string applicationTitle; // the title of the standard error message
    int language = 0;             // 1 German, 2 English, 0 before the settings are read
    bool applyLanguage = true;    // false after a failed start-up: the designed captions stay
    std::string programPath;      // UTF-8
    bool extendedSearch = false;
    int left = 0, top = 0, width = 0, height = 0; // outer bounds in design pixels
    std::array<int, ResultGrid::ColumnCount> columnWidths{};
    int rowHeight = 0;
};

// The values of the window's form definition: title "Tambrix V2.2", language 0, empty path, the switch
// off, left 190, top 214, 649 x 539, the designed column widths and a row height of 15.
StartValues DesignedStartValues();

// Start-up's reading, applied to `values` step by step, so that after a run-time error the values read
// before it stay and the rest keep what they held: the language from the settings, the application title
// "Tambrix V2.3", the row height from the screen's logical pixels per inch (divided by 6). Throws the
// run-time errors of the settings.
void LoadStartValues(StartValues& values, platform::SystemServices& services, int logicalDpiY);

// Start-up's second step after the values are applied to the window (its FormCreate work beyond the
// values); nothing more yet.
void FinishStartUp(const StartValues& values, platform::SystemServices& services);

// What the window holds when it closes; kept by the close handler. Nothing is written yet.
void SaveEndValues(const StartValues& values, platform::SystemServices& services);

} // namespace tambrix::shell
