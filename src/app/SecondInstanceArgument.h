#pragma once

#include <string_view>

namespace tambrix::app {

// The argument with which the window starts the program's own second instance at every start. A first
// argument of exactly this text (letter case counts) ends the program at once, before it touches the
// display, the settings or the module tables.
inline constexpr std::string_view SecondInstanceArgument = "SHELL";

} // namespace tambrix::app
