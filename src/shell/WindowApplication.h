#pragma once

#include <optional>
#include <string>

namespace tambrix::shell {

// True when a window can be opened: a display (DISPLAY or WAYLAND_DISPLAY), a Qt platform chosen
// through QT_QPA_PLATFORM, or (`displayChosen`) a platform or display that Qt's own options name.
bool DisplayAvailable(bool displayChosen);

// Opens the main window on the machine (this one, or the simulated machine of the world file) and runs
// its event loop until it closes. `argc` and `argv` are the program's arguments: Qt takes its standard
// options from them (-style, -platform, -stylesheet, -display, ...), which `displayChosen` says name a
// platform or display. Returns the exit status: 0 after the window closed, 2 when there is no display or
// the world file cannot be loaded (the reason on standard error, and in a message box when the window
// could have opened).
int RunWindow(int& argc, char** argv, const std::optional<std::string>& worldFile, bool displayChosen);

} // namespace tambrix::shell
