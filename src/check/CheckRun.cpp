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

} // namespace

void CheckRun::dispatch(int times) {
    for (int i = 0; i < times; ++i)
        m_survey.services().dispatchMessages();
}

RunOutcome CheckRun::requestCancel(const std::string& checkCaption) {
    m_view.setStartButtonCaption(checkCaption);
    m_survey.AbortRequested = true;
    m_view.setBrowseEnabled(true);
    m_view.setFileMenuEnabled(true);
    return RunOutcome::CancelRequested;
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

RunOutcome CheckRun::StartButtonClick() {
    const Texts& texts = TextsFor(m_view.language());
    const std::string checkCaption = texts.checkCaption;
    const std::string cancelCaption = texts.cancelCaption;

    // A click during a run is a cancel request, also when a language switch has relabelled the button:
    // a run nested inside a run would share the snapshot lists and the abort flag with it.
    if (m_view.startButtonCaption() == cancelCaption || m_running)
        return requestCancel(checkCaption);

    const RunningMark running(m_running);
    platform::SystemServices& services = m_survey.services();
    const TextEncoding encoding = services.textEncoding();
    const auto currentPath = [&] { return FromUtf8(m_view.programPath(), encoding); };

    m_view.setStartButtonCaption(cancelCaption);
    m_view.setFileMenuEnabled(false);
    m_survey.AbortRequested = false;

    const std::string path = currentPath();
    if (path.empty() || !services.fileExists(path)) {
        const Texts& now = TextsFor(m_view.language());
        m_view.showMessage(FillText(now.missingProgramText, {ToUtf8(path, encoding)}),
                           now.missingProgramCaption, MessageIcon::Stop);
        m_view.setStartButtonCaption(checkCaption);
        m_view.setBrowseEnabled(true);
        m_view.setFileMenuEnabled(true);
        return RunOutcome::ProgramMissing;
    }

    m_view.setBrowseEnabled(false);
    m_view.setHourglass(true);

    // Wait for a running copy of the program to leave memory, so that its executable is new afterwards.
    // Where every process maps its own modules, a running copy takes nothing from the new one's answer.
    const std::string waitPath = currentPath();
    if (const std::uint16_t handle = services.moduleHandleOf(waitPath);
        handle != 0 && services.runningCopySharesModules()) {
        m_view.setHourglass(false);
        const Texts& now = TextsFor(m_view.language());
        m_view.showMessage(FillText(now.runningSessionText, {ToUtf8(waitPath, encoding)}),
                           now.runningSessionCaption, MessageIcon::Information);
        m_view.setHourglass(true);
        do {
            dispatch(4);
        } while (services.moduleUsage(handle) > 0 && !m_survey.AbortRequested);
    }

    if (m_survey.AbortRequested) {
        m_view.setStartButtonCaption(checkCaption);
        m_view.setBrowseEnabled(true);
        m_view.setHourglass(false);
        m_survey.AbortRequested = false;
        m_view.setFileMenuEnabled(true);
        return RunOutcome::WaitCancelled;
    }

    m_survey.TakeBeforeSnapshot(currentPath());

    bool startFailed = false;
    if (!m_survey.AbortRequested) {
        changeToProgramDirectory(currentPath());
        const std::string startPath = currentPath();
        try {
            services.startProgram(startPath, m_view.extendedSearch() ? platform::ShowCommand::Normal
                                                                     : platform::ShowCommand::Minimized);
        } catch (const platform::ProgramStartError& error) {
            // Nothing runs, so there is nothing to survey: the run ends as a cancel after the start does,
            // with the previous result refilled.
            startFailed = true;
            m_view.setHourglass(false);
            const Texts& now = TextsFor(m_view.language());
            m_view.showMessage(startFailedText(now, ToUtf8(startPath, encoding), error),
                               now.startFailedCaption, MessageIcon::Stop);
            m_survey.AbortRequested = true;
        }
        if (!startFailed)
            dispatch(6);
        if (!startFailed && m_view.extendedSearch()) {
            m_view.setMainWindowEnabled(false);
            const Texts& now = TextsFor(m_view.language());
            const bool ok = m_view.askExtendedSearch(now.extendedSearchCaption, now.extendedSearchText);
            m_survey.AbortRequested = !ok;
            m_view.setMainWindowEnabled(true);
        }
        m_view.focusMainWindow();
        if (!m_survey.AbortRequested)
            m_survey.TakeAfterSnapshot(currentPath());
        FillResultGrid(m_survey, m_grid);
    }

    m_view.setStartButtonCaption(checkCaption);
    m_view.setHourglass(false);
    m_view.setBrowseEnabled(true);
    m_view.setFileMenuEnabled(true);
    m_view.setPrintEnabled(true);
    m_view.setCopyEnabled(true);
    m_survey.AbortRequested = false;
    return startFailed ? RunOutcome::StartFailed : RunOutcome::Finished;
}

} // namespace tambrix
