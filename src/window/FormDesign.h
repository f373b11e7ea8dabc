#pragma once

#include "base/Texts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tambrix::window {

// The controls and menu entries of the main window's form. Each keeps the designed form's object name
// (ControlDesign::name, in the comment), which the Qt window's objects carry and its tests find them by.
enum class Control {
    Grid,               // Tabelle
    PathField,          // Text1
    SearchFileButton,   // SearchFileButton
    StartButton,        // StartButton
    PrintButton,        // PrintButton
    InfoButton,         // InfoButton
    PathLabel,          // Label1
    FileMenu,           // Datei1
    BrowseItem,         // Durchsuchen1
    PrintItem,          // Drucken1
    CopyItem,           // CopyClip
    Separator,          // N1
    CheckItem,          // Tambrix1
    ExitItem,           // Programmbeenden1
    OptionMenu,         // Option1
    ExtendedSearchItem, // WaitForAnswer
    LanguageItem,       // Sprache
    InfoMenu,           // Info1
    // Added to the designed form, after its own entries so that theirs keep their places.
    EndProgramItem, // EndProgram: the Option menu's switch that ends the checked program after the check
};
inline constexpr std::size_t kControlCount = 19;

// What a click on a control or a menu entry asks of the window (MainWindowModel::command). Each is one of
// the designed form's handlers: Start is StartButtonClick, Browse SearchFileButtonClick, Print
// PrintButtonClick, Info InfoButtonClick, Copy CopyToClipboard, Exit ProgrammEnde, ExtendedSearch
// WaitForAnswerClick, Language SpracheClick. EndProgram, an addition to the form, inverts the switch that
// ends the checked program after each check.
enum class Command { None, Start, Browse, Print, Info, Copy, Exit, ExtendedSearch, Language, EndProgram };

enum class ControlKind {
    Grid,
    TextField,
    Button,
    Label,
    Menu,        // an entry of the menu bar that opens a menu
    MenuItem,    // an item of a menu
    Separator,   // the line between items
    MenuCommand, // an entry of the menu bar that is a command itself, without items
};

// A control's place in the window's client area: left, top, width and height in pixels of a screen with 96
// logical pixels per inch.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Place&) const = default;
};

// A font of the form: its family and its height in pixels (the form definition gives it as the negative
// of this).
struct FontDesign {
    const char* family;
    int pixelHeight;
};

// One control or menu entry as the form defines it.
struct ControlDesign {
    Control control;
    const char* name; // the designed form's object name
    ControlKind kind;
    Place place;                 // in the client area; empty for the menu entries
    Command command;             // what a click on it does; None for the grid, the field, the label, menus
    std::optional<Control> menu; // the menu that holds an item or the separator
    bool checkable;              // carries a check mark (WindowState::checked says whether it shows)
};

// Every control and menu entry, in the order of Control.
const std::array<ControlDesign, kControlCount>& FormDesign();
const ControlDesign& DesignOf(Control control);

// The entries of `menu` from top to bottom, the separator included.
std::vector<Control> MenuEntries(Control menu);

// The controls that take the focus, in the order in which Tab moves through them (Tab leaves the grid for
// the path field, and a disabled button is passed over).
inline constexpr std::array<Control, 6> kTabOrder{
    Control::Grid,        Control::PathField,   Control::SearchFileButton,
    Control::StartButton, Control::PrintButton, Control::InfoButton};
// The menu bar's entries from left to right.
inline constexpr std::array<Control, 3> kMenuBar{Control::FileMenu, Control::OptionMenu, Control::InfoMenu};
// The label's underlined letter gives the focus to this control.
inline constexpr Control kPathLabelBuddy = Control::PathField;

inline constexpr const char* kFormName = "Form1";
inline constexpr FontDesign kFormFont{"MS Sans Serif", 11};
inline constexpr FontDesign kControlFont{"MS Sans Serif", 12}; // the label, the path field and the buttons
inline constexpr FontDesign kGridFont{"Arial", 12};
inline constexpr std::uint32_t kGridBackground = 0xFFFF00; // yellow, as 0xRRGGBB
// The grid's text, black whatever the desktop's colours (a dark theme's light text would not read on
// the yellow).
inline constexpr std::uint32_t kGridText = 0x000000;

// The caption of `control` in a set of window captions, with "&" before its underlined letter: the texts of
// the set for those that change with the language, the same text in both languages for the Info button,
// the Option menu and the Info menu; nullptr for the grid, the path field and the separator.
const char* CaptionIn(Control control, const WindowTexts& captions);

} // namespace tambrix::window
