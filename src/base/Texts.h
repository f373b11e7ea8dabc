#pragma once

#include "base/Language.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tambrix {

// The captions of the main window and its menus in one language.
struct WindowTexts {
    const char* windowTitle;
    const char* pathLabel;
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
    const char* endProgramItem; // the Option menu's switch that ends the checked program after its check
};

// One text for each result column, named after the column. survey/ResultColumns.h puts the columns in
// their order and names each one's text by its member here.
struct ColumnTexts {
    const char* name;
    const char* productName;
    const char* path;
    const char* fileVersion;
    const char* fileSize;
    const char* fileDate;
    const char* fileTime;
    const char* check;
};

// Every text that Tambrix shows, prints or names a result's language with, in one language and in UTF-8.
// A text with %1 (and %2) takes values in those places: see FillText().
struct Texts {
    const char* code; // "de" or "en": the language as a JSON result names it

    // The check run: the Start button and the File menu's item while idle and while a check runs, and
    // the run's messages.
    const char* checkCaption;
    const char* cancelCaption;
    const char* runningSessionText; // %1 the program
    const char* runningSessionCaption;
    const char* missingProgramText; // %1 the program
    const char* missingProgramCaption;
    const char* directoryProgramText;   // %1 the program, a directory
    const char* irregularProgramText;   // %1 the program, a socket, a named pipe or a device
    const char* unreachableProgramText; // %1 the program, %2 the system's text of why it cannot be looked at
    const char* startFailedText;        // %1 the program, %2 the reason: the system's text or noWineReason
    const char* noWineReason;
    const char* startFailedCaption;
    const char* extendedSearchCaption;
    const char* extendedSearchText;
    const char* extendedSearchConsoleAnswers; // how the headless command's prompt is answered

    // The result grid's header row, and the printed report's column headings and title.
    ColumnTexts columnHeadings;
    ColumnTexts reportHeadings;
    const char* reportTitle; // %1 the program, %2 the date and the time

    // The main window, its refusal to close while a check runs, and the About dialog.
    WindowTexts window;
    const char* closeRefusedText;
    const char* closeRefusedCaption;
    const char* aboutCaption;
    const char* aboutProductLine; // with CR LF line ends, before the information lines
};

// The texts of `language`.
const Texts& TextsFor(Language language);

// The captions the main window's form shows until the language is first applied: German, with the
// designed form's own title and copy item.
WindowTexts DesignedWindowTexts();

// The About dialog's whole label text, with CR LF line ends: the product line, then five lines about the
// tool that read the same in both languages.
std::string AboutText(Language language);

// Captions and texts that read the same in both languages.
inline constexpr const char* kInfoButtonCaption = "&Info";
inline constexpr const char* kOptionMenuCaption = "&Option";
inline constexpr const char* kInfoMenuCaption = "Inf&o";
inline constexpr const char* kAboutOkCaption = "&Ok";
inline constexpr const char* kProgramFilter = "Programme (*.exe)";
// Linux programs carry no extension, so the browse dialog's second filter shows every file.
inline constexpr const char* kAllFilesFilter = "All files (*)";
// On Linux the browse dialog's first filter: folders and the files the user may execute.
inline constexpr const char* kExecutableFilesFilter = "Executable files (*)";

// `pattern` with each %1 to %9 replaced by that value (an empty text where no value is given), in one
// pass, so that a value that holds a % sign stays as it is.
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace tambrix
