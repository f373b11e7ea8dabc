#pragma once

#include "base/Language.h"
#include "base/TextEncoding.h"
#include "check/CheckRunView.h"
#include "check/ResultGrid.h"
#include "platform/SystemServices.h"
#include "window/StartupWindow.h"
#include "window/WindowState.h"

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::window {

// The window's place and the grid's columns, as start-up gives them to the view and as closing reads them
// back.
struct WindowPlacement {
    // The outer frame (title bar and borders included) of the window in its normal state: while it is
    // minimised or maximised, the frame it gets back when it is restored.
    WindowFrame frame;
    std::array<int, ResultGrid::ColumnCount> columnWidths{};
    int rowHeight = 0; // the grid's default row height
};

// The desktop that the window opens on.
struct Desktop {
    int logicalDpiY = 96; // of the window's screen, vertically
    // Every screen's geometry in desktop pixels, the primary screen first; empty when none is known.
    std::vector<WindowFrame> screens;
};

// What the Print command hands the view: the grid as the report in `language`, with the path field's text in
// its title.
struct ReportRequest {
    Language language = Language::English;
    const ResultGrid* grid = nullptr;
    TextEncoding encoding = TextEncoding::Utf8; // of the grid's texts
    std::string programPath;                    // UTF-8
    std::string applicationTitle;               // for a message the report shows
};

// The toolkit's side of the main window (Qt on Linux, the Windows API on Windows): what MainWindowModel asks
// of the window that shows it. The view builds its controls from FormDesign(), shows each WindowState it is
// told, and hands every user action to the model (MainWindowModel::command and the other entries), which
// decides what it does. Texts are UTF-8. A view keeps no state of the window's behaviour of its own.
// dispatchPending (MessagePump) handles the messages that are waiting and returns; the model registers the
// view as the services' message pump.
class WindowView : public platform::MessagePump {
public:
    // --- What the window shows -------------------------------------------------------------------------
    // Shows `state` whole: the title, every control's caption and enabled state, the extended search's
    // check mark, whether the window takes input, the hourglass, and (once a language is applied) the
    // toolkit's own texts in that language.
    virtual void stateChanged(const WindowState& state) = 0;
    // The grid's cells, rows or header row changed: the grid view shows it anew.
    virtual void gridChanged() = 0;
    // The path field's text at this moment, and a new one for it.
    virtual std::string pathText() = 0;
    virtual void setPathText(const std::string& text) = 0;
    // The programs the path field completes from (UTF-8, newest first), each time they change; a view
    // without completion leaves them.
    virtual void setRecentPrograms(const std::vector<std::string>& programs) { (void)programs; }
    // Puts the window at `placement`'s outer frame (applied once the frame's own size is known) and gives the
    // grid its column widths and row height; and reads them back as they are now.
    virtual void placeWindow(const WindowPlacement& placement) = 0;
    virtual WindowPlacement placement() = 0;
    virtual Desktop desktop() = 0;

    // --- Dialogs -----------------------------------------------------------------------------------------
    // A modal message with an OK button and the icon, owned by the window; every window of the application
    // is blocked while it shows.
    virtual void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // A question with the information icon and OK (the default) and Cancel, owned by no window; true for OK.
    virtual bool askOkCancel(const std::string& caption, const std::string& text) = 0;
    // The file dialog of the Search button, for the path field's text `fieldPath`: the chosen file's path,
    // or none when the user cancels.
    virtual std::optional<std::string> browseForProgram(const std::string& fieldPath) = 0;
    // The About dialog in `language`, modal; a new one each time.
    virtual void showAbout(Language language) = 0;
    // Prints the report on the default printer. Run-time errors (no default printer, the printing system's
    // failures) leave it to the model's handler edge.
    virtual void printReport(const ReportRequest& request) = 0;
    // Puts `text` on the clipboard as the system's Unicode text.
    virtual void setClipboardText(const std::string& text) = 0;
    // Shows `folder` (UTF-8) in the desktop's file manager, for the grid's context menu; a view without
    // one does nothing.
    virtual void openFolder(const std::string& folder) { (void)folder; }

    // --- The window and the program ----------------------------------------------------------------------
    // Brings the window to the front (after a check has started its program).
    virtual void bringToFront() = 0;
    // Closes the window now, as the window manager's close does: the view asks the model
    // (MainWindowModel::closeRequested) and closes only when it answers true.
    virtual void closeWindow() = 0;
    // The same once control is back in the event loop (after a check has returned).
    virtual void closeWindowSoon() = 0;
    // Writes one line (UTF-8, without its line end) on standard error: a checked program left running is
    // named there after each check, as the command line names it. A view whose process has no standard
    // error may leave it as it is.
    virtual void writeStandardError(const std::string& line) { std::cerr << line << '\n' << std::flush; }
    // Starts the running executable once more, by its absolute path, with the single argument
    // app::SecondInstanceArgument, and does not wait for it; a failure is not reported.
    virtual void startSecondInstance() = 0;
};

} // namespace tambrix::window
