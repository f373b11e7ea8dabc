#pragma once

#include "app/LanguageSetting.h"
#include "check/CheckRun.h"
#include "check/CheckRunView.h"
#include "check/ResultGrid.h"
#include "survey/ModuleSurvey.h"
#include "window/FormDesign.h"
#include "window/GridMenu.h"
#include "window/StartValues.h"
#include "window/WindowState.h"
#include "window/WindowView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::window {

// What the main window does, whichever toolkit shows it: it owns the snapshot lists, the result grid and
// the check run, keeps the window's state (captions in the language, enabled controls, the Start button's
// check or cancel caption, the extended-search switch, the hourglass) and tells the view each change of it;
// it reads the settings at start-up and writes them at close; every user action reaches it as a command
// and leaves through one handler edge, where a run-time error becomes the standard error message.
// It is the check run's view (CheckRunView) and turns each of the run's states into the window's state.
class MainWindowModel final : public CheckRunView {
public:
    // The model of a window on `services`, shown by `view`; it tells the view nothing until
    // showDesignedForm(). The view is the services' message pump from here until the model goes.
    MainWindowModel(platform::SystemServices& services, WindowView& view);
    ~MainWindowModel() override;
    MainWindowModel(const MainWindowModel&) = delete;
    MainWindowModel& operator=(const MainWindowModel&) = delete;

    // The form as its definition builds it, shown once the view has made its controls: the designed start
    // values and the designed captions (German, with the form's own title and copy item), Print and Copy
    // disabled.
    void showDesignedForm();
    // Start-up (the designed form's FormCreate): starts the second instance, reads the start values
    // (designed values first, then what LoadStartValues gives), keeps the window on a screen of the
    // desktop, applies them and the language. A run-time error on the way is shown as the standard error
    // message, and the window keeps what was read before it and its designed captions.
    void startUp();

    // A user's command, through the handler edge (see atHandlerEdge).
    void command(Command command);
    // The handlers, each as a command reaches it; the designed form's name of each follows it. They pass
    // run-time errors on; command() is where they stop.
    void onStartClicked();  // StartButtonClick: a new check, or the running one's cancel request
    void onBrowseClicked(); // SearchFileButtonClick: the file dialog for the path field
    void onPrintClicked();  // PrintButtonClick: the report on the default printer, under the hourglass
    void onInfoClicked();   // InfoButtonClick: the normal cursor, then the About dialog
    void onCopyClicked();   // CopyToClipboard: clipboardText() on the clipboard
    void onExitClicked();   // ProgrammEnde: closes the window
    void onExtendedSearchClicked(); // WaitForAnswerClick: inverts the extended search's check mark
    void onLanguageClicked();       // SpracheClick: German to English or back, then applyLanguage()
    void onEndProgramClicked();     // inverts the check mark of the switch that ends the program
    // ApplyLanguage: every caption in the language (the Start button's cancel caption while it offers
    // Cancel) and the grid's header row.
    void applyLanguage();
    // A click on the header of the grid's `column`: the rows in the next order (NextGridOrder), which
    // Copy to Clipboard and the report then follow; a new check's rows keep the order chosen.
    void sortByColumn(int column);
    // A file dropped onto the window (`path` in UTF-8): it goes into the path field, as the Search
    // dialog's choice does, while the path may be changed (the Search button is enabled); false when it
    // is not taken.
    bool fileDropped(const std::string& path);
    // A command of the grid's context menu on the grid's row `row` (fixed rows counted, as ResultGrid
    // counts them), at the handler edge; a row outside the rows below the header does nothing.
    void rowCommand(RowCommand command, int row);
    // The row as Copy to Clipboard writes it (its line end included), and its path cell, in UTF-8.
    std::string rowText(int row) const;
    std::string rowPath(int row) const;
    // FormDblClick: the designed form's test box, "Test" and the grid font's height as the form gives it
    // (negative: a height in pixels rather than in points), under "Test" with the stop icon.
    void onDoubleClicked();

    // FormCloseQuery and then FormClose, at the handler edge: true when the window may close now, its
    // values then written to the settings. Refused with a message while a check offers Cancel; while a
    // cancelled check unwinds, refused without one, and the window closes (closeWindowSoon) once the check
    // has returned.
    bool closeRequested();
    // FormCloseQuery alone: as closeRequested(), without the writing.
    bool mayClose();
    // A request to end from outside (SIGTERM, SIGHUP): closes the window as File > Exit does, so that the
    // settings are written. A running check is cancelled first; the window then closes once it has
    // returned. The view answers its open dialogs Cancel before it asks.
    void endRequested();

    // Runs `handler` and shows a run-time error (or any other exception's text) that leaves it as the
    // standard error message: the one place where exceptions stop, so none reaches the toolkit's loop.
    void atHandlerEdge(const std::function<void()>& handler);
    void showStandardError(const std::string& errorText);

    // Where the path field's text is looked for before the check tests that it exists: given the text, the
    // program to check, or none to check the text as it stands. The window on this machine sets the
    // machine's shell lookup (platform::ProgramOnPath: on Linux a bare name is found in the folders of PATH);
    // without one (the simulated machine) the text is the program.
    using ProgramLookup = std::function<std::optional<std::string>(const std::string&)>;
    void setProgramLookup(ProgramLookup lookup) { m_programLookup = std::move(lookup); }

    // The values the window holds now, in the form of its start values (the normal window's bounds).
    StartValues currentValues();
    // The whole grid as the clipboard takes it: ClipboardText in UTF-8.
    std::string clipboardText() const;

    const WindowState& state() const { return m_state; }
    // The programs checked last, newest first, as the path field completes from them.
    const std::vector<std::string>& recentPrograms() const { return m_recentPrograms; }
    const ResultGrid& grid() const { return m_grid; }
    TextEncoding encoding() const { return m_encoding; }
    const std::string& applicationTitle() const { return m_applicationTitle; }
    // The language value as the settings hold it, until start-up normalises it.
    app::LanguageSetting languageSetting() const { return m_language; }
    bool checkRunning() const { return m_run.isRunning(); }

    // CheckRunView
    // The path field's text, through the program lookup where one is set.
    std::string programPath() override;
    bool extendedSearch() override { return m_state.extendedSearch; }
    Language language() override { return m_language.language(); }
    void runStateChanged(RunState state, bool finishedOnce) override;
    void focusMainWindow() override;
    // The run's message: without the hourglass while it shows (it waits for the user, not for the check).
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool askExtendedSearch(const std::string& caption, const std::string& text) override;
    void dispatchPending() override;

private:
    void notify();
    void setBusy(bool busy);
    void applyStartValues(const StartValues& values);
    void applyCaptions(const WindowTexts& captions);
    // After a check that started a program: ends it when the switch says so (as the command line's --end
    // does), then names on standard error what of it still runs.
    void endOrNameStartedProgram();
    // After a check: takes rows that the check filled anew as the check's order, and shows them in the
    // chosen order.
    void arrangeRows();
    // Puts the path field's text first among the recent programs, once a check has found its program.
    void noteRecentProgram();

    platform::SystemServices& m_services;
    WindowView& m_view;
    TextEncoding m_encoding;
    ModuleSurvey m_survey;
    ResultGrid m_grid;
    CheckRun m_run;

    WindowState m_state;
    app::LanguageSetting m_language; // as the settings hold it, until start-up normalises it
    std::string m_applicationTitle;
    // The Start button offers Cancel (and the File menu is disabled): the check run's state says so.
    bool m_offersCancel = false;
    bool m_closePending = false;
    ProgramLookup m_programLookup;
    std::vector<std::string> m_recentPrograms; // newest first, as many as [Recent] has keys
    bool m_foundProgram = false;               // the last check found its program
    GridRows m_filledRows; // the rows below the header in the order the last check filled them
    GridRows m_shownRows;  // the same in the order shown, to tell a grid that a check has refilled
};

} // namespace tambrix::window
