#pragma once

#include "window/FormDesign.h"
#include "window/WindowState.h"

#include <optional>
#include <string_view>

namespace tambrix::window {

// The underlined letter of a caption: the character after its first "&" that is not part of "&&",
// upper-cased where it is an ASCII letter; none for a caption without one.
std::optional<char> MnemonicOf(std::string_view caption);

// The control that Alt and `letter` (either case) reaches in the main window as `state` shows it, or none.
// The menu bar's entries come first, from left to right, then the label and the buttons in tab order;
// of those whose underlined letter it is, the first enabled one takes every press, so "&Option" and
// "Inf&o" always give the Option menu (the Info menu is reached with the mouse, and Info with its
// button's Alt+I). A label's letter gives the focus to its buddy (kPathLabelBuddy). A combination that no
// enabled control takes, or any while the window takes no input, reaches nothing, and types nothing into
// the path field either.
std::optional<Control> AccessKeyTarget(const WindowState& state, char letter);

} // namespace tambrix::window
