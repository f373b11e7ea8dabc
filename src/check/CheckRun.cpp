#include "check/CheckRun.h"

#include "base/AsciiCase.h"
#include "base/PathText.h"
#include "base/RunTimeError.h"
#include "base/Texts.h"
#include "check/FillResultGrid.h"

namespace tambrix {

namespace {

// Marks a run as in progress for as long as the object lives, also when an error ends the run.
class RunningMark {
public:
    explicit RunningMark(bool& running) : m_running(running) { m_running = true; }
    ~RunningMark() { m_running = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& m_running;
};

// The rounds of message dispatching in each poll for a running copy's end, and between the program's start
// and the second snapshot (time for the program to load what it loads at once), as the designed run has them.
constexpr int kDispatchesPerWaitPoll = 4;
constexpr int kDispatchesAfterStart = 6;

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "Program '<path>' could not be started: <reason>", the reason being the system's error text or that
// wine is not installed.
std::string startFailedText(const Texts& texts, const std::string& path,
                            const platform::ProgramStartError& error) {
    const std::string reason =
        error.cause() == platform::ProgramStartError::Cause::NoWine ? texts.noWineReason : error.systemText();
    return FillText(texts.startFailedText, {path, reason});
}

// "Program '<path>' does not exist!", or what stands there instead: a directory, another kind of file,
// or the system's reason why the path cannot be looked at (a name too long, no permission).
std::string missingProgramText(const Texts& texts, platform::SystemServices& services,
                               const std::string& path, TextEncoding encoding) {
    const std::string shown = ToUtf8(path, encoding);
    if (path.empty())
        return FillText(texts.missingProgramText, {shown});
    const platform::NoFile why = services.whyNoFile(path);
    switch (why.reason) {
    case platform::NoFile::Reason::Directory:
        return FillText(texts.directoryProgramText, {shown});
    case platform::NoFile::Reason::NotRegular:
        return FillText(texts.irregularProgramText, {shown});
    case platform::NoFile::Reason::Unreachable:
        return FillText(texts.unreachableProgramText, {shown, why.systemText});
    case platform::NoFile::Reason::Missing:
        break;
    }
    return FillText(texts.missingProgramText, {shown});
}

} // namespace

void CheckRun::dispatch(int times) {
    for (int i = 0; i < times; ++i)
        m_survey.services().dispatchMessages();
}

void CheckRun::enter(RunState state) {
    m_state = state;
    m_view.runStateChanged(state, m_finishedOnce);
}

RunOutcome CheckRun::requestCancel() {
    m_cancel.request();
    // A run in progress winds down to its end; a run that an error ended has nothing left to do.
    enter(m_running ? RunState::Cancelling : RunState::Idle);
    return RunOutcome::CancelRequested;
}

std::string CheckRun::programPath() {
    return FromUtf8(m_view.programPath(), m_survey.services().textEncoding());
}

void CheckRun::changeToProgramDirectory(const std::string& path) {
    platform::SystemServices& services = m_survey.services();
    const platform::PathRules rules = services.pathRules();
    const std::string directory = DirectoryPart(path, rules.separator);
    if (directory.empty())
        return;
    if (rules.hasDrives && directory.size() >= 2 && isAsciiLetter(directory[0]) && directory[1] == ':') {
        const char drive = UpperAscii(directory.substr(0, 1))[0];
        services.selectDrive(drive);
        if (services.currentDrive() != drive)
            throw InOutError(InOutError::InvalidDrive);
        // A bare drive keeps that drive's own current directory.
        if (directory.size() == 2)
            return;
    }
    services.changeDirectory(directory);
}

bool CheckRun::programExists(const std::string& path) {
    platform::SystemServices& services = m_survey.services();
    if (!path.empty() && services.fileExists(path))
        return true;
    const Texts& now = TextsFor(m_view.language());
    m_view.showMessage(missingProgramText(now, services, path, services.textEncoding()),
                       now.missingProgramCaption, MessageIcon::Stop);
    enter(RunState::Idle);
    return false;
}

void CheckRun::waitForRunningCopy(const std::string& path) {
    // Where every process maps its own modules, a running copy takes nothing from the new one's answer;
    // elsewhere it has to leave memory first, so that the program's executable is new afterwards.
    platform::SystemServices& services = m_survey.services();
    const std::uint16_t handle = services.moduleHandleOf(path);
    if (handle == 0 || !services.runningCopySharesModules())
        return;
    enter(RunState::WaitingForRunningCopy);
    const Texts& now = TextsFor(m_view.language());
    m_view.showMessage(FillText(now.runningSessionText, {ToUtf8(path, services.textEncoding())}),
                       now.runningSessionCaption, MessageIcon::Information);
    do {
        dispatch(kDispatchesPerWaitPoll);
    } while (services.moduleUsage(handle) > 0 && !m_cancel.requested());
    if (!m_cancel.requested())
        enter(RunState::Running);
}

bool CheckRun::start() {
    platform::SystemServices& services = m_survey.services();
    const TextEncoding encoding = services.textEncoding();
    const std::string path = programPath();
    changeToProgramDirectory(path);
    platform::StartRequest request{
        path, m_view.extendedSearch() ? platform::ShowCommand::Normal : platform::ShowCommand::Minimized,
        m_view.programArguments()};
    for (std::string& argument : request.arguments)
        argument = FromUtf8(argument, encoding);
    try {
        services.startProgram(request);
        return true;
    } catch (const platform::ProgramStartError& error) {
        // Nothing runs, so there is nothing to survey: the run ends as a cancel after the start does, with
        // the previous result refilled.
        const Texts& now = TextsFor(m_view.language());
        m_view.showMessage(startFailedText(now, ToUtf8(path, encoding), error), now.startFailedCaption,
                           MessageIcon::Stop);
        m_cancel.request();
        return false;
    }
}

void CheckRun::promptForExtendedSearch() {
    const RunState before = m_state; // Running, or Cancelling after a click since the start
    enter(RunState::Prompting);
    const Texts& now = TextsFor(m_view.language());
    if (m_view.askExtendedSearch(now.extendedSearchCaption, now.extendedSearchText))
        m_cancel.clear();
    else
        m_cancel.request();
    enter(before);
}

void CheckRun::survey() {
    m_view.focusMainWindow();
    if (!m_cancel.requested())
        m_survey.TakeAfterSnapshot(programPath(), m_cancel);
    FillResultGrid(m_survey, m_grid);
}

RunOutcome CheckRun::click() {
    // A click while Cancel is offered is a cancel request, and so is any click while a run is inside this
    // function (after a cancel request it offers Check again): a run nested inside a run would share the
    // snapshot lists and the cancel token with it.
    if (OffersCancel(m_state) || m_running)
        return requestCancel();

    const RunningMark running(m_running);
    m_cancel.clear();
    enter(RunState::Starting);

    const std::string path = programPath();
    if (!programExists(path))
        return RunOutcome::ProgramMissing;
    enter(RunState::Running);
    waitForRunningCopy(path);
    if (m_cancel.requested()) {
        m_cancel.clear();
        enter(RunState::Idle);
        return RunOutcome::WaitCancelled;
    }

    m_survey.TakeBeforeSnapshot(programPath(), m_cancel);
    bool startFailed = false;
    if (!m_cancel.requested()) {
        startFailed = !start();
        if (!startFailed) {
            dispatch(kDispatchesAfterStart);
            if (m_view.extendedSearch())
                promptForExtendedSearch();
        }
        survey();
    }

    m_cancel.clear();
    m_finishedOnce = true;
    enter(RunState::Idle);
    return startFailed ? RunOutcome::StartFailed : RunOutcome::Finished;
}

} // namespace tambrix
