#pragma once

#include <string>

namespace tambrix::shell {

// The texts of the main window and the About dialog, in UTF-8: German when `language` is 1, English for
// any other value.
struct WindowCaptions {
    const char* windowTitle;
    const char* label1;
    const char* searchFileButton;
    const char* startButton;
    const char* waitForAnswer;
    const char* printButton;
    const char* fileMenu;
    const char* browseItem;
    const char* startItem;
    const char* printItem;
    const char* copyItem;
    const char* exitItem;
    const char* languageItem;
};
WindowCaptions CaptionsFor(int language);

// The captions the form shows until the language is first applied: German, with its own title and copy item.
WindowCaptions DesignedCaptions();

// Captions that read the same in both languages.
inline constexpr const char* kInfoButtonCaption = "&Info";
inline constexpr const char* kOptionMenuCaption = "&Option";
inline constexpr const char* kInfoMenuCaption = "Inf&o";
inline constexpr const char* kAboutOkCaption = "&Ok";
inline constexpr const char* kProgramFilter = "Programme (*.exe)";

// The refusal to close while a check runs.
const char* CloseRefusedText(int language);
const char* CloseRefusedCaption(int language);

// The About dialog: its caption, and its whole label text with CR LF line ends (product line, then the
// five information lines that read the same in both languages).
const char* AboutCaption(int language);
std::string AboutText(int language);

} // namespace tambrix::shell
