#pragma once

#include <optional>
#include <string>

namespace tambrix::shell::win32 {

// Opens the main window on the machine (this one, or the simulated machine of the world file) and runs its
// message loop until it closes. `showCommand` is how the window is first shown (SW_SHOWDEFAULT takes what
// the starter asked for: Explorer, a shortcut's "Run: Minimized"). Returns the exit status: 0 after the
// window closed, 2 when the window could not be opened or the world file cannot be loaded (the reason in a
// message box).
int RunWindow(const std::optional<std::string>& worldFile, int showCommand);

} // namespace tambrix::shell::win32
