#pragma once

#include "window/StartupWindow.h"

#include <vector>

namespace tambrix::window {

// Where a window opens whose saved place may lie on a screen that is gone: its own frame when some screen
// shows a piece of it of at least 32 x 32 pixels (or all of it, when it is smaller), else the same size at
// the top-left corner of the primary screen. Screens are given by their geometry in desktop pixels.
WindowFrame PlacedOnAScreen(const WindowFrame& frame, const std::vector<WindowFrame>& screens,
                            const WindowFrame& primary);

} // namespace tambrix::window
