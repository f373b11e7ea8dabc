#pragma once

#include "check/CheckRunView.h"
#include "check/ResultGrid.h"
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

private:
    RunOutcome requestCancel();
    void enter(RunState state);
    void changeToProgramDirectory(const std::string& path);
    void dispatch(int times);

    ModuleSurvey& m_survey;
    ResultGrid& m_grid;
    CheckRunView& m_view;
    bool m_running = false;
    RunState m_state = RunState::Idle;
    bool m_finishedOnce = false;
};

} // namespace tambrix
