#include "window/FormDesign.h"

namespace tambrix::window {

namespace {

constexpr Place kNoPlace{};

// The form definition's controls and menu, in the order of Control.
constexpr std::array<ControlDesign, kControlCount> kDesign{{
    {Control::Grid, "Tabelle", ControlKind::Grid, {8, 48, 617, 345}, Command::None, {}, false},
    {Control::PathField, "Text1", ControlKind::TextField, {8, 24, 251, 21}, Command::None, {}, false},
    {Control::SearchFileButton,
     "SearchFileButton",
     ControlKind::Button,
     {270, 24, 85, 19},
     Command::Browse,
     {},
     false},
    {Control::StartButton, "StartButton", ControlKind::Button, {360, 24, 85, 19}, Command::Start, {}, false},
    {Control::PrintButton, "PrintButton", ControlKind::Button, {450, 24, 85, 19}, Command::Print, {}, false},
    {Control::InfoButton, "InfoButton", ControlKind::Button, {540, 24, 85, 19}, Command::Info, {}, false},
    {Control::PathLabel, "Label1", ControlKind::Label, {8, 8, 50, 13}, Command::None, {}, false},
    {Control::FileMenu, "Datei1", ControlKind::Menu, kNoPlace, Command::None, {}, false},
    {Control::BrowseItem, "Durchsuchen1", ControlKind::MenuItem, kNoPlace, Command::Browse, Control::FileMenu,
     false},
    {Control::PrintItem, "Drucken1", ControlKind::MenuItem, kNoPlace, Command::Print, Control::FileMenu,
     false},
    {Control::CopyItem, "CopyClip", ControlKind::MenuItem, kNoPlace, Command::Copy, Control::FileMenu, false},
    {Control::Separator, "N1", ControlKind::Separator, kNoPlace, Command::None, Control::FileMenu, false},
    {Control::CheckItem, "Tambrix1", ControlKind::MenuItem, kNoPlace, Command::Start, Control::FileMenu,
     false},
    {Control::ExitItem, "Programmbeenden1", ControlKind::MenuItem, kNoPlace, Command::Exit, Control::FileMenu,
     false},
    {Control::OptionMenu, "Option1", ControlKind::Menu, kNoPlace, Command::None, {}, false},
    {Control::ExtendedSearchItem, "WaitForAnswer", ControlKind::MenuItem, kNoPlace, Command::ExtendedSearch,
     Control::OptionMenu, true},
    {Control::LanguageItem, "Sprache", ControlKind::MenuItem, kNoPlace, Command::Language,
     Control::OptionMenu, false},
    {Control::InfoMenu, "Info1", ControlKind::MenuCommand, kNoPlace, Command::Info, {}, false},
    {Control::EndProgramItem, "EndProgram", ControlKind::MenuItem, kNoPlace, Command::EndProgram,
     Control::OptionMenu, true},
}};

} // namespace

const std::array<ControlDesign, kControlCount>& FormDesign() {
    return kDesign;
}

const ControlDesign& DesignOf(Control control) {
    return kDesign.at(static_cast<std::size_t>(control));
}

std::vector<Control> MenuEntries(Control menu) {
    std::vector<Control> entries;
    for (const ControlDesign& design : kDesign) {
        if (design.menu == menu)
            entries.push_back(design.control);
    }
    return entries;
}

const char* CaptionIn(Control control, const WindowTexts& captions) {
    switch (control) {
    case Control::PathLabel:
        return captions.pathLabel;
    case Control::SearchFileButton:
        return captions.searchFileButton;
    case Control::StartButton:
        return captions.startButton;
    case Control::PrintButton:
        return captions.printButton;
    case Control::InfoButton:
        return kInfoButtonCaption;
    case Control::FileMenu:
        return captions.fileMenu;
    case Control::BrowseItem:
        return captions.browseItem;
    case Control::PrintItem:
        return captions.printItem;
    case Control::CopyItem:
        return captions.copyItem;
    case Control::CheckItem:
        return captions.startItem;
    case Control::ExitItem:
        return captions.exitItem;
    case Control::OptionMenu:
        return kOptionMenuCaption;
    case Control::ExtendedSearchItem:
        return captions.waitForAnswer;
    case Control::LanguageItem:
        return captions.languageItem;
    case Control::InfoMenu:
        return kInfoMenuCaption;
    case Control::EndProgramItem:
        return captions.endProgramItem;
    case Control::Grid:
    case Control::PathField:
    case Control::Separator:
        break;
    }
    return nullptr;
}

} // namespace tambrix::window
