#pragma once

#include "check/CheckRun.h"
#include "check/CheckRunView.h"
#include "check/ResultGrid.h"
#include "output/qt/DefaultPrinterCanvas.h"
#include "shell/QtTranslations.h"
#include "shell/SecondInstance.h"
#include "shell/StartValues.h"
#include "shell/StartedProgramMinimiser.h"
#include "survey/ModuleSurvey.h"

#include <QMainWindow>
#include <QTimer>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace tambrix {
struct WindowTexts;
}

namespace tambrix::shell {

class KeyboardRules;
class ResultGridModel;

// The main window: path field, browse, Start, Print and Info buttons, the result grid and the main menu.
// It is the check run's view: the run tells it each change of its state, which the window shows with the
// Start button's caption, the File menu, the browse button, the hourglass, Print and Copy; the run
// dispatches the window's events.
// Every handler runs through one edge that shows a run-time error as the standard error message, so no
// exception reaches Qt's event loop.
class MainWindow final : public QMainWindow, public CheckRunView {
public:
    explicit MainWindow(platform::SystemServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up (the designed form's FormCreate): reads the start values (designed values first, then what
    // LoadStartValues gives) and applies them; a run-time error on the way is shown as the standard error
    // message, and the window keeps what was read before it and its designed captions.
    void startUp();
    // The values the window holds now, in the form of its start values (the normal window's bounds).
    StartValues currentValues() const;

    // The handlers, each as a user's action reaches it; the designed form's name of each follows it.
    void onStartClicked();  // StartButtonClick: Start, or the File menu's check item
    void onBrowseClicked(); // SearchFileButtonClick: the file dialog for the path field
    void onPrintClicked();  // PrintButtonClick: the report on the default printer
    void onInfoClicked();   // InfoButtonClick: the About dialog
    void onCopyClicked();   // CopyToClipboard: the grid as text on the clipboard
    void onExitClicked();   // ProgrammEnde: closes the window
    // A request to end from outside (SIGTERM, SIGHUP): closes the window as File > Exit does, so that the
    // settings are saved. Open dialogs are answered Cancel and a running check is cancelled first; the
    // window then closes once the check has returned.
    void endOnSignal();
    void onExtendedSearchClicked(); // WaitForAnswerClick: switches the extended library search
    void onLanguageClicked();       // SpracheClick: German to English or back
    void applyLanguage();           // ApplyLanguage: every caption and the grid's header row anew
    void fitGridToWindow();         // FormResize
    // FormCloseQuery: true when the window may close now. Refused with a message while a check runs;
    // while a cancelled check unwinds, refused without one, and the window closes once the check has
    // returned.
    bool mayClose();
    // FormDblClick: the designed form's test box, which names the grid's font height.
    void onDoubleClicked();

    const ResultGrid& grid() const { return m_grid; }
    ResultGridModel& gridModel() const { return *m_model; }
    const std::string& applicationTitle() const { return m_applicationTitle; }
    bool checkRunning() const { return m_run.isRunning(); }
    // Called at every dispatch of a check run, before the events are handled (for measurements).
    void setDispatchObserver(std::function<void()> observer) { m_dispatchObserver = std::move(observer); }

    // CheckRunView
    std::string programPath() override;
    bool extendedSearch() override;
    Language language() override { return m_language.language(); }
    void runStateChanged(RunState state, bool finishedOnce) override;
    void focusMainWindow() override;
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool askExtendedSearch(const std::string& caption, const std::string& text) override;
    void dispatchPending() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildForm();
    void buildMenu();
    void applyStartValues(const StartValues& values);
    void applyOuterBounds();
    void applyCaptions(const WindowTexts& captions);
    // Runs one handler and shows any error that leaves it: the one place where exceptions stop.
    void atHandlerEdge(const std::function<void()>& handler);
    void connectAction(QAction* action, void (MainWindow::*handler)());
    void connectButton(QPushButton* button, void (MainWindow::*handler)());
    void saveOnClose(); // FormClose
    // Once a check's start has returned, shows the started program minimised unless the extended search
    // is on (called at each dispatch).
    void noticeStartedProgram();
    QMargins frameMargins() const;
    void noteNormalFrame();

    platform::SystemServices& m_services;
    TextEncoding m_encoding;
    ModuleSurvey m_survey;
    ResultGrid m_grid;
    CheckRun m_run;
    ResultGridModel* m_model;
    KeyboardRules* m_keyboard; // Alt keys in the path field and on the menu bar
    // The default printer, made at the first print (it asks the print system for its destination) and
    // kept from report to report; pending messages are dispatched through the window.
    std::unique_ptr<qtoutput::DefaultPrinterCanvas> m_printer;
    std::optional<SecondInstanceStart> m_secondInstance; // from startUp() on

    app::LanguageSetting m_language; // as the settings hold it, until start-up normalises it
    QtTranslations m_qtTexts;        // Qt's own texts in the language applied last
    std::string m_applicationTitle;
    QRect m_outerBounds; // as the start values gave them, applied once the frame is known
    // The frame's borders around the client area as last seen in the normal state: a maximised window
    // loses its borders, and the normal window's outer bounds are computed with these.
    QMargins m_normalFrame;
    bool m_boundsPending = false;
    // The Start button offers Cancel (and the File menu is disabled): the check run's state says so.
    bool m_offersCancel = false;
    bool m_closePending = false;
    // The program started by the check in progress: noticed once its process id differs from the one the
    // services gave when the check began.
    int m_pidBeforeStart = 0;
    bool m_startNoticed = true;
    StartedProgramMinimiser m_minimiser;
    std::function<void()> m_dispatchObserver;
    std::chrono::steady_clock::time_point m_lastDispatchEnd{};
    int m_idleStreak = 0; // dispatches in a row that came quickly and found nothing to handle
    QTimer m_wake;        // ends a dispatch's wait for an event

    // The controls; each keeps the designed form's name as its object name (in the comment), which the
    // tests find it by.
    QLabel* m_pathLabel;           // Label1
    QLineEdit* m_pathEdit;         // Text1
    QPushButton* m_browseButton;   // SearchFileButton
    QPushButton* m_startButton;    // StartButton
    QPushButton* m_printButton;    // PrintButton
    QPushButton* m_infoButton;     // InfoButton
    QTableView* m_gridView;        // Tabelle
    QMenu* m_fileMenu;             // Datei1
    QAction* m_browseItem;         // Durchsuchen1
    QAction* m_printItem;          // Drucken1
    QAction* m_copyItem;           // CopyClip
    QAction* m_checkItem;          // Tambrix1
    QAction* m_exitItem;           // Programmbeenden1
    QMenu* m_optionMenu;           // Option1
    QAction* m_extendedSearchItem; // WaitForAnswer
    QAction* m_languageItem;       // Sprache
    QAction* m_infoItem;           // Info1
};

} // namespace tambrix::shell
