#pragma once

#include "base/Language.h"
#include "check/CheckRunView.h"
#include "window/FormDesign.h"
#include "window/GridOrder.h"

#include <array>
#include <optional>
#include <string>

namespace tambrix::window {

// What one control or menu entry shows: its caption (UTF-8, "&" before the underlined letter, "&&" for an
// "&" of the text; empty where it has none) and whether it takes input.
struct ControlState {
    std::string caption;
    bool enabled = true;

    bool operator==(const ControlState&) const = default;
};

// Everything the main window shows that its behaviour decides, in one value: the view derives each of its
// controls from it and keeps nothing of its own. A state that the view was told before is told again
// whenever any part of it changes, whole.
struct WindowState {
    std::string title; // the window's title bar
    std::array<ControlState, kControlCount> controls;
    bool extendedSearch = false; // the check mark of the extended library search's menu item
    bool endProgram = false;     // the check mark of the switch that ends the program after the check
    // False while the extended-search prompt shows: the whole window takes no input then, and its controls
    // keep what they showed before.
    bool acceptsInput = true;
    bool busy = false; // the mouse cursor is the hourglass over the whole application
    RunState run = RunState::Idle;
    // The order of the grid's rows: the view shows it as the header's sort mark (none for the check's own
    // order, by name).
    GridOrder order;
    // The language whose captions show; none while the form's designed captions show (before start-up has
    // applied the language, or after a start-up that failed).
    std::optional<Language> captionsLanguage;

    ControlState& operator[](Control control) { return controls.at(static_cast<std::size_t>(control)); }
    const ControlState& operator[](Control control) const {
        return controls.at(static_cast<std::size_t>(control));
    }
    // Whether the checkable menu item `control` shows its check mark (false for any other control).
    bool checked(Control control) const {
        return control == Control::ExtendedSearchItem ? extendedSearch
               : control == Control::EndProgramItem   ? endProgram
                                                      : false;
    }
    bool operator==(const WindowState&) const = default;
};

} // namespace tambrix::window
