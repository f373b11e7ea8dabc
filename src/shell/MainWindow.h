#pragma once

#include "check/CheckRun.h"
#include "check/CheckRunView.h"
#include "check/ResultGrid.h"
#include "output/qt/DefaultPrinterCanvas.h"
#include "shell/SecondInstance.h"
#include "shell/StartValues.h"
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

namespace tambrix::shell {

class ResultGridModel;
struct WindowCaptions;

// The main window: path field, browse, Start, Print and Info buttons, the result grid and the main menu.
// It is the check run's view: the run relabels and enables its controls and dispatches its events.
// Every handler runs through one edge that shows a run-time error as the standard error message, so no
// exception reaches Qt's event loop.
class MainWindow final : public QMainWindow, public CheckRunView {
public:
    explicit MainWindow(platform::SystemServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: reads the start values (designed values first, then what LoadStartValues gives) and
    // applies them; a run-time error on the way is shown as the standard error message, and the window
    // keeps what was read before it and its designed captions.
    void FormCreate();
    // The values the window holds now, in the form of its start values (the normal window's bounds).
    StartValues currentValues() const;

    // The handlers, each as a user's action reaches it.
    void StartButtonClick();
    void SearchFileButtonClick();
    void PrintButtonClick();
    void InfoButtonClick();
    void CopyToClipboard();
    void ProgrammEnde();
    // A request to end from outside (SIGTERM, SIGHUP): closes the window as File > Exit does, so that the
    // settings are saved. Open dialogs are answered Cancel and a running check is cancelled first; the
    // window then closes once the check has returned.
    void EndOnSignal();
    void WaitForAnswerClick();
    void SpracheClick();
    void ApplyLanguage();
    void FormResize();
    // True when the window may close now. Refused with a message while a check runs; while a cancelled
    // check unwinds, refused without one, and the window closes once the check has returned.
    bool FormCloseQuery();
    void FormDblClick();

    const ResultGrid& grid() const { return m_grid; }
    ResultGridModel& gridModel() const { return *m_model; }
    const std::string& applicationTitle() const { return m_applicationTitle; }
    bool checkRunning() const { return m_run.isRunning(); }
    // Called at every dispatch of a check run, before the events are handled (for measurements).
    void setDispatchObserver(std::function<void()> observer) { m_dispatchObserver = std::move(observer); }

    // CheckRunView
    std::string programPath() override;
    bool extendedSearch() override;
    int language() override { return m_language; }
    std::string startButtonCaption() override;
    void setStartButtonCaption(const std::string& caption) override;
    void setFileMenuEnabled(bool enabled) override;
    void setBrowseEnabled(bool enabled) override;
    void setPrintEnabled(bool enabled) override;
    void setCopyEnabled(bool enabled) override;
    void setMainWindowEnabled(bool enabled) override;
    void focusMainWindow() override;
    void setHourglass(bool busy) override;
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
    void applyCaptions(const WindowCaptions& captions);
    // Runs one handler and shows any error that leaves it: the one place where exceptions stop.
    void atHandlerEdge(const std::function<void()>& handler);
    void connectAction(QAction* action, void (MainWindow::*handler)());
    void connectButton(QPushButton* button, void (MainWindow::*handler)());
    // Back to the idle state after a check ended by an error: check caption, File menu and browse button
    // enabled, normal cursor; Print and CopyClip stay as they are.
    void returnToIdle();
    bool fileMenuEnabled() const;
    void FormClose();
    QMargins frameMargins() const;
    void noteNormalFrame();

    platform::SystemServices& m_services;
    TextEncoding m_encoding;
    ModuleSurvey m_survey;
    ResultGrid m_grid;
    CheckRun m_run;
    ResultGridModel* m_model;
    // The default printer, made at the first print (it asks the print system for its destination) and
    // kept from report to report; pending messages are dispatched through the window.
    std::unique_ptr<qtoutput::DefaultPrinterCanvas> m_printer;
    std::optional<SecondInstanceStart> m_secondInstance; // from FormCreate on

    int m_language = 0;
    std::string m_applicationTitle;
    QRect m_outerBounds; // as the start values gave them, applied once the frame is known
    // The frame's borders around the client area as last seen in the normal state: a maximised window
    // loses its borders, and the normal window's outer bounds are computed with these.
    QMargins m_normalFrame;
    bool m_boundsPending = false;
    bool m_closePending = false;
    std::function<void()> m_dispatchObserver;
    std::chrono::steady_clock::time_point m_lastDispatchEnd{};
    int m_idleStreak = 0; // dispatches in a row that came quickly and found nothing to handle
    QTimer m_wake;        // ends a dispatch's wait for an event

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* SearchFileButton;
    QPushButton* StartButton;
    QPushButton* PrintButton;
    QPushButton* InfoButton;
    QTableView* Tabelle;
    QMenu* Datei1;
    QAction* Durchsuchen1;
    QAction* Drucken1;
    QAction* CopyClip;
    QAction* Tambrix1;
    QAction* Programmbeenden1;
    QMenu* Option1;
    QAction* WaitForAnswer;
    QAction* Sprache;
    QAction* Info1;
};

} // namespace tambrix::shell
