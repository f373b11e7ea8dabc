#pragma once

#include "check/ResultGrid.h"
#include "output/qt/DefaultPrinterCanvas.h"
#include "shell/QtTranslations.h"
#include "shell/SecondInstance.h"
#include "shell/StartedProgramMinimiser.h"
#include "window/MainWindowModel.h"
#include "window/WindowView.h"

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
class QStringListModel;
class QTableView;

namespace tambrix::shell {

class KeyboardRules;
class ResultGridModel;

// The main window on Qt: path field, browse, Start, Print and Info buttons, the result grid and the main
// menu, built from the form's design (window::FormDesign). It is a view of window::MainWindowModel, which
// decides what the window does: each state the model tells it sets the captions, enabled states, check
// mark, the window's input and the hourglass, and every click and menu item goes to the model as its
// command. Left here is what only Qt knows: the widgets' places and frame, the file and About dialogs, the
// clipboard, the printer, the dispatching of Qt's events, Alt keys where Qt's defaults differ
// (KeyboardRules), and, on X11, the started program's minimising.
class MainWindow final : public QMainWindow, public window::WindowView {
public:
    explicit MainWindow(platform::SystemServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up (the designed form's FormCreate), as the model does it.
    void startUp() { m_model.startUp(); }
    // A request to end from outside (SIGTERM, SIGHUP): closes the window as File > Exit does, so that the
    // settings are saved. Open dialogs are answered Cancel and a running check is cancelled first; the
    // window then closes once the check has returned.
    void endOnSignal();
    void onExtendedSearchClicked() { m_model.onExtendedSearchClicked(); } // WaitForAnswerClick
    void onLanguageClicked() { m_model.onLanguageClicked(); }             // SpracheClick
    void onDoubleClicked() { m_model.onDoubleClicked(); }                 // FormDblClick
    void fitGridToWindow();                                               // FormResize

    window::MainWindowModel& model() { return m_model; }
    const ResultGrid& grid() const { return m_model.grid(); }
    ResultGridModel& gridModel() const { return *m_gridModel; }
    const std::string& applicationTitle() const { return m_model.applicationTitle(); }
    bool checkRunning() const { return m_model.checkRunning(); }
    Language language() const { return m_model.languageSetting().language(); }
    // The grid's context menu for the view's row `viewRow` (Copy row, Copy path, Open containing folder, in
    // the language), owned by the caller; Open containing folder is disabled where the folder is none of
    // this desktop's (a simulated machine's).
    std::unique_ptr<QMenu> gridMenu(int viewRow);
    // Called at every dispatch of a check run, before the events are handled (for measurements).
    void setDispatchObserver(std::function<void()> observer) { m_dispatchObserver = std::move(observer); }

    // window::WindowView
    void stateChanged(const window::WindowState& state) override;
    void gridChanged() override;
    std::string pathText() override;
    void setPathText(const std::string& text) override;
    void setRecentPrograms(const std::vector<std::string>& programs) override;
    void placeWindow(const window::WindowPlacement& placement) override;
    window::WindowPlacement placement() override;
    window::Desktop desktop() override;
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool askOkCancel(const std::string& caption, const std::string& text) override;
    std::optional<std::string> browseForProgram(const std::string& fieldPath) override;
    void showAbout(Language language) override;
    void printReport(const window::ReportRequest& request) override;
    void setClipboardText(const std::string& text) override;
    void openFolder(const std::string& folder) override;
    void bringToFront() override;
    void closeWindow() override;
    void closeWindowSoon() override;
    void startSecondInstance() override;
    void dispatchPending() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The window's first paint starts what start-up left for after it (the second instance).
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // A program file dragged onto the window: its path goes into the path field (the model decides when).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildForm();
    void buildMenu();
    void applyOuterBounds();
    // Starts the second instance that start-up asked for, when it has not been started yet.
    void startPendingSecondInstance();
    void connectAction(QAction* action, window::Control control);
    void connectButton(QPushButton* button, window::Control control);
    // Notes the process id the services give when a check begins, so that its started program is seen.
    void noteRunState(RunState state);
    // Once a check's start has returned, shows the started program minimised unless the extended search
    // is on (called at each dispatch).
    void noticeStartedProgram();
    QMargins frameMargins() const;
    void noteNormalFrame();

    platform::SystemServices& m_services;
    // Made before the widgets, which it tells nothing until showDesignedForm(); gone before them.
    window::MainWindowModel m_model;
    ResultGridModel* m_gridModel;
    KeyboardRules* m_keyboard; // Alt keys in the path field and on the menu bar
    // The default printer, made at the first print (it asks the print system for its destination) and
    // kept from report to report; pending messages are dispatched through the window.
    std::unique_ptr<qtoutput::DefaultPrinterCanvas> m_printer;
    std::optional<SecondInstanceStart> m_secondInstance; // from the first paint after start-up on
    bool m_secondInstancePending = false;                // asked for by start-up, not started yet
    bool m_painted = false;                              // the window has painted at least once

    QtTranslations m_qtTexts; // Qt's own texts in the language applied last
    QRect m_outerBounds;      // as the start values gave them, applied once the frame is known
    // The frame's borders around the client area as last seen in the normal state: a maximised window
    // loses its borders, and the normal window's outer bounds are computed with these.
    QMargins m_normalFrame;
    bool m_boundsPending = false;
    RunState m_shownRun = RunState::Idle; // the run's state as the last state showed it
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
    QStringListModel* m_recent;    // what the path field completes from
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
    QAction* m_endProgramItem;     // EndProgram
};

} // namespace tambrix::shell
