#pragma once

#include "check/CheckRunView.h"
#include "check/ResultGrid.h"
#include "survey/CancelToken.h"
#include "survey/ModuleSurvey.h"

namespace tambrix {

// How a click on the Start button ended.
enum class RunOutcome {
    CancelRequested, // the click was a cancel request for a run in progress
    WaitCancelled,   // cancelled while waiting for a running copy to end; nothing was surveyed
    Finished, // the run reached its finish (the grid was refilled unless the first snapshot was cancelled)
    ProgramMissing, // no such file, or an empty path: the message was shown
    StartFailed,    // the program could not be started: the message was shown, the previous result refilled
};

// One check, from the Start button's click to the filled grid: waits for a running copy of the program
// to end, takes the before snapshot, starts the program, optionally waits for the user's OK, takes the
// after snapshot and fills the grid. It dispatches messages at every step; a click that arrives meanwhile
// is a cancel request. The run keeps its state and tells the view each change. Run-time errors leave
// click() where they arise, with the state as the run left it (a click then cancels, as the window shows
// Cancel), until returnToIdle().
class CheckRun {
public:
    CheckRun(ModuleSurvey& survey, ResultGrid& grid, CheckRunView& view)
        : m_survey(survey), m_grid(grid), m_view(view) {}

    // A click on the Start button or the File menu's check item (the designed program's
    // StartButtonClick): a new run, or a cancel request for the run in progress.
    RunOutcome click();

    // True while a run is inside click().
    bool isRunning() const { return m_running; }
    // The run's state, as the view was last told.
    RunState state() const { return m_state; }
    // Back to Idle, as after a run: for the window once a run-time error has ended a run.
    void returnToIdle() { enter(RunState::Idle); }
    // True once a cancel request came for the run in progress (or for the run an error ended), until the
    // next run begins or a run winds down to its end.
    bool cancelRequested() const { return m_cancel.requested(); }

private:
    RunOutcome requestCancel();
    void enter(RunState state);
    void dispatch(int times);
    // The path field's text in the back end's encoding, as it stands now: the user may change it while
    // messages are dispatched, so each phase reads it once, at its beginning.
    std::string programPath();

    // The phases of a run, in their order. Each dispatches messages, so each may see a cancel request.
    // The program at `path` exists; otherwise its message shows and the run is back in Idle.
    bool programExists(const std::string& path);
    // Waits until a running copy of the program at `path` has left memory, where a running copy shares
    // its modules with a new start.
    void waitForRunningCopy(const std::string& path);
    // Changes to the program's directory and starts it; false when it could not be started (its message
    // shown, the run cancelled).
    bool start();
    void changeToProgramDirectory(const std::string& path);
    // The extended-search prompt: its OK goes on to the second snapshot, also after a cancel request; its
    // Cancel cancels the run.
    void promptForExtendedSearch();
    // The second snapshot unless the run was cancelled, and the grid filled from the result list.
    void survey();

    ModuleSurvey& m_survey;
    ResultGrid& m_grid;
    CheckRunView& m_view;
    CancelToken m_cancel; // the designed program's AbortRequested
    bool m_running = false;
    RunState m_state = RunState::Idle;
    bool m_finishedOnce = false;
};

} // namespace tambrix
