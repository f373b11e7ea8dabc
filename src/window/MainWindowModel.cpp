/*
 * Turns user commands and the check run's states into window state, which notify() hands to the
 * view as a whole, while gridChanged() announces changed cells. Commands pass through command()
 * and atHandlerEdge() to a handler. onStartClicked() stays inside m_run.click() for a whole check,
 * and the run calls back into runStateChanged() and dispatchPending() meanwhile, so other handlers
 * can be entered before it returns. m_offersCancel and m_closePending carry what such nested calls
 * need to know or leave behind. showDesignedForm() comes before startUp(), whose values and
 * captions replace the designed ones.
 */
#include "window/MainWindowModel.h"

#include "app/SettingsTable.h"
#include "base/PathText.h"
#include "base/RunTimeError.h"
#include "base/Texts.h"
#include "check/FillResultGrid.h"
#include "check/LeftRunning.h"
#include "formats/DateTimeFormats.h"
#include "output/ClipboardText.h"
#include "window/StandardError.h"

#include <optional>

namespace tambrix::window {

// Members are built in the order they are declared, so m_survey and m_grid exist when m_run is
// given them. m_state is declared after m_run and is not built yet at that point, so the run must
// not call back into the model from its constructor.
MainWindowModel::MainWindowModel(platform::SystemServices& services, WindowView& view)
    : m_services(services), m_view(view), m_encoding(services.textEncoding()),
      m_survey(services, DateTimeFormats(services.intlSection())), m_run(m_survey, m_grid, *this) {
    m_services.setMessagePump(&m_view);
}

// The services are held by reference and not owned, so the view is withdrawn here; otherwise they
// would keep a pointer to it after the model is gone.
MainWindowModel::~MainWindowModel() {
    m_services.setMessagePump(nullptr);
}

void MainWindowModel::notify() {
    m_view.stateChanged(m_state);
}

void MainWindowModel::setBusy(bool busy) {
    if (m_state.busy == busy)
        return;
    m_state.busy = busy;
    notify();
}

// --- Start-up and closing ----------------------------------------------------------------------------

void MainWindowModel::showDesignedForm() {
    m_state[Control::PrintButton].enabled = false;
    m_state[Control::CopyItem].enabled = false;
    applyStartValues(DesignedStartValues());
    applyCaptions(DesignedWindowTexts());
    notify();
}

void MainWindowModel::startUp() {
    m_view.startSecondInstance();
    StartValues values = DesignedStartValues();
    const Desktop desktop = m_view.desktop();
    std::optional<std::string> failure;
    try {
        LoadStartValues(values, m_services, desktop.logicalDpiY);
    } catch (const RunTimeError& error) {
        // Values are filled in place, so what was read before the error is kept. The message waits
        // until the window has been placed and told its state.
        failure = error.text();
        values.applyLanguage = false;
    }
    KeepOnAScreen(values, desktop.screens);
    applyStartValues(values);
    notify();
    if (failure) {
        showStandardError(*failure);
        return;
    }
    atHandlerEdge([&] {
        if (values.applyLanguage)
            applyLanguage();
    });
}

// Gives the path, the recent programs and the placement to the view directly, but only stores the
// two switches in m_state, so the caller must call notify() afterwards.
void MainWindowModel::applyStartValues(const StartValues& values) {
    m_applicationTitle = values.applicationTitle;
    m_language = values.language;
    m_view.setPathText(values.programPath);
    m_state.extendedSearch = values.extendedSearch;
    m_state.endProgram = values.endProgram;
    m_recentPrograms = values.recentPrograms;
    m_view.setRecentPrograms(m_recentPrograms);
    m_view.placeWindow(
        {{values.left, values.top, values.width, values.height}, values.columnWidths, values.rowHeight});
    m_view.gridChanged();
}

// The reverse of applyStartValues(): a value added there and left out here would reach
// SaveEndValues() as its default.
StartValues MainWindowModel::currentValues() {
    StartValues values;
    values.applicationTitle = m_applicationTitle;
    values.language = m_language;
    values.programPath = m_view.pathText();
    values.extendedSearch = m_state.extendedSearch;
    values.endProgram = m_state.endProgram;
    values.recentPrograms = m_recentPrograms;
    const WindowPlacement placement = m_view.placement();
    values.left = placement.frame.left;
    values.top = placement.frame.top;
    values.width = placement.frame.width;
    values.height = placement.frame.height;
    values.columnWidths = placement.columnWidths;
    values.rowHeight = placement.rowHeight;
    return values;
}

bool MainWindowModel::mayClose() {
    // The offer of Cancel is tested first, because a check that offers it is running too. Only
    // without the offer is the close noted in m_closePending, which onStartClicked() acts on after
    // the run.
    if (!m_offersCancel) {
        if (!m_run.isRunning())
            return true;
        m_closePending = true; // a cancelled check is unwinding: close once it has returned
        return false;
    }
    const Texts& texts = TextsFor(language());
    m_view.showMessage(texts.closeRefusedText, texts.closeRefusedCaption, MessageIcon::Information);
    return false;
}

bool MainWindowModel::closeRequested() {
    bool allowed = false;
    atHandlerEdge([&] {
        // The answer is set before the settings are written, so a write that fails shows its
        // message and the window may still close.
        allowed = mayClose();
        if (allowed)
            SaveEndValues(currentValues(), m_services); // FormClose
    });
    return allowed;
}

void MainWindowModel::endRequested() {
    if (m_run.isRunning()) {
        // This nested click only asks the run to cancel. The outer onStartClicked() is still
        // inside click() and finds m_closePending set when the run has returned.
        atHandlerEdge([this] { onStartClicked(); }); // the running check's cancel request
        m_closePending = true;
        return;
    }
    m_view.closeWindowSoon();
}

// --- Captions ----------------------------------------------------------------------------------------

void MainWindowModel::applyCaptions(const WindowTexts& captions) {
    m_state.title = captions.windowTitle;
    for (const ControlDesign& design : FormDesign()) {
        if (const char* caption = CaptionIn(design.control, captions))
            m_state[design.control].caption = caption;
    }
    // The Start button says what a click on it does: cancel while a check offers it, check otherwise.
    if (m_offersCancel)
        m_state[Control::StartButton].caption = TextsFor(language()).cancelCaption;
}

void MainWindowModel::applyLanguage() {
    applyCaptions(TextsFor(language()).window);
    m_state.captionsLanguage = language();
    SetColumnHeaders(m_grid, language(), m_encoding);
    notify();
    m_view.gridChanged();
}

// --- Handlers ----------------------------------------------------------------------------------------

void MainWindowModel::atHandlerEdge(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const RunTimeError& error) {
        showStandardError(error.text());
    } catch (const std::exception& error) {
        showStandardError(error.what());
    }
}

void MainWindowModel::showStandardError(const std::string& errorText) {
    const StandardError message = StandardErrorFor(m_applicationTitle, errorText);
    m_view.showMessage(message.text, message.caption, MessageIcon::Stop);
}

void MainWindowModel::command(Command command) {
    atHandlerEdge([this, command] {
        switch (command) {
        case Command::Start:
            onStartClicked();
            break;
        case Command::Browse:
            onBrowseClicked();
            break;
        case Command::Print:
            onPrintClicked();
            break;
        case Command::Info:
            onInfoClicked();
            break;
        case Command::Copy:
            onCopyClicked();
            break;
        case Command::Exit:
            onExitClicked();
            break;
        case Command::ExtendedSearch:
            onExtendedSearchClicked();
            break;
        case Command::Language:
            onLanguageClicked();
            break;
        case Command::EndProgram:
            onEndProgramClicked();
            break;
        case Command::None:
            break;
        }
    });
}

// The outermost call starts the check, stays here until it ends and then does the follow-up work
// in afterRun; a nested call only passes the click on. What is guarded by outermost must happen
// once for each check, not once for each click.
void MainWindowModel::onStartClicked() {
    // A click during a check is that check's cancel request and returns at once.
    const bool outermost = !m_run.isRunning();
    // The program a run starts is known by a process id other than the one before it.
    const int pidBefore = m_services.startedProcess().pid;
    // Runs after a normal end and after an exception alike. A process id of 400 before and 512 now
    // means that this run started a program; an unchanged id counts as none started. The close
    // comes last, once the rows, the started program and the recent list have been dealt with.
    const auto afterRun = [this, pidBefore] {
        arrangeRows();
        m_view.gridChanged();
        if (m_services.startedProcess().pid != pidBefore)
            endOrNameStartedProgram();
        if (m_foundProgram)
            noteRecentProgram();
        if (m_closePending) {
            m_closePending = false;
            m_view.closeWindowSoon();
        }
    };
    // Cleared first, so that a run that throws does not leave the previous check's true behind and
    // note a program it may not have found.
    if (outermost)
        m_foundProgram = false;
    try {
        const RunOutcome outcome = m_run.click();
        if (outermost)
            m_foundProgram = outcome != RunOutcome::ProgramMissing && outcome != RunOutcome::CancelRequested;
    } catch (...) {
        // The run goes back to idle before the follow-up work, and the exception then goes on to
        // the handler edge, which shows its message.
        if (outermost) {
            m_run.returnToIdle();
            afterRun();
        }
        throw;
    }
    if (outermost)
        afterRun();
}

void MainWindowModel::onBrowseClicked() {
    if (const std::optional<std::string> chosen = m_view.browseForProgram(m_view.pathText()))
        m_view.setPathText(*chosen);
}

void MainWindowModel::onPrintClicked() {
    // A run-time error leaves the hourglass as it is, for the next run or print to put back.
    setBusy(true);
    m_view.printReport({language(), &m_grid, m_encoding, m_view.pathText(), m_applicationTitle});
    setBusy(false);
}

void MainWindowModel::onInfoClicked() {
    setBusy(false); // the About dialog's Form_Load sets the normal cursor
    m_view.showAbout(language());
}

void MainWindowModel::onCopyClicked() {
    m_view.setClipboardText(clipboardText());
}

void MainWindowModel::onExitClicked() {
    m_view.closeWindow();
}

void MainWindowModel::onExtendedSearchClicked() {
    m_state.extendedSearch = !m_state.extendedSearch;
    notify();
}

void MainWindowModel::onLanguageClicked() {
    m_language =
        app::LanguageSetting::of(language() == Language::German ? Language::English : Language::German);
    applyLanguage();
}

bool MainWindowModel::fileDropped(const std::string& path) {
    // While a prompt shows, the Search button keeps the enabled flag it had, so acceptsInput has
    // to be tested as well.
    if (path.empty() || !m_state.acceptsInput || !m_state[Control::SearchFileButton].enabled)
        return false;
    m_view.setPathText(path);
    return true;
}

std::string MainWindowModel::rowText(int row) const {
    std::string text;
    // The cells are joined in the grid's own encoding and converted once at the end. A tab goes
    // before each cell but the first, so the row has no trailing tab.
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        text += (column > 0 ? "\t" : "") + m_grid.cell(column, row);
    return ToUtf8(text + "\r\n", m_encoding);
}

std::string MainWindowModel::rowPath(int row) const {
    return ToUtf8(m_grid.cell(ResultColumn::Path, row), m_encoding);
}

void MainWindowModel::rowCommand(RowCommand command, int row) {
    if (row < m_grid.fixedRows() || row >= m_grid.rowCount())
        return;
    atHandlerEdge([&] {
        switch (command) {
        case RowCommand::CopyRow:
            m_view.setClipboardText(rowText(row));
            break;
        case RowCommand::CopyPath:
            m_view.setClipboardText(rowPath(row));
            break;
        case RowCommand::OpenFolder:
            if (const std::string path = rowPath(row); !path.empty())
                m_view.openFolder(DirectoryPart(path, m_services.pathRules().separator));
            break;
        }
    });
}

void MainWindowModel::noteRecentProgram() {
    const std::string program = m_view.pathText();
    if (program.empty())
        return;
    // Erasing first moves a program that is already listed instead of listing it twice: c checked
    // after a, b, c gives c, a, b. The resize then drops the oldest entries beyond the number of
    // settings keys.
    std::erase(m_recentPrograms, program);
    m_recentPrograms.insert(m_recentPrograms.begin(), program);
    if (m_recentPrograms.size() > app::settings::RecentPrograms.size())
        m_recentPrograms.resize(app::settings::RecentPrograms.size());
    m_view.setRecentPrograms(m_recentPrograms);
}

void MainWindowModel::arrangeRows() {
    // Rows that differ from those last written here have been refilled and become the new check
    // order. On a plain header click they are the same, so m_filledRows stays and the sort starts
    // from it; sorting the shown rows instead would lose the order that a later click brings back.
    if (GridRows now = RowsBelowHeader(m_grid); now != m_shownRows)
        m_filledRows = std::move(now);
    ArrangeGridRows(m_grid, m_filledRows, m_state.order);
    m_shownRows = RowsBelowHeader(m_grid);
}

void MainWindowModel::sortByColumn(int column) {
    m_state.order = NextGridOrder(m_state.order, column);
    arrangeRows();
    notify();
    m_view.gridChanged();
}

void MainWindowModel::onEndProgramClicked() {
    m_state.endProgram = !m_state.endProgram;
    notify();
}

void MainWindowModel::endOrNameStartedProgram() {
    // Ending comes first, so that the lines below name what is left after it.
    if (m_state.endProgram)
        m_services.endStartedProgram();
    for (const std::string& line : LeftRunningLines(m_services, programPath()))
        m_view.writeStandardError(line);
}

void MainWindowModel::onDoubleClicked() {
    m_view.showMessage("Test" + std::to_string(-kGridFont.pixelHeight), "Test", MessageIcon::Stop);
}

std::string MainWindowModel::clipboardText() const {
    return ToUtf8(ClipboardText(m_grid), m_encoding);
}

// --- The check run's view ----------------------------------------------------------------------------

std::string MainWindowModel::programPath() {
    std::string text = m_view.pathText();
    if (m_programLookup) {
        // A name that the lookup does not find is tested as it stands, so that its message names it.
        if (std::optional<std::string> found = m_programLookup(text))
            return *found;
    }
    return text;
}

void MainWindowModel::runStateChanged(RunState state, bool finishedOnce) {
    m_state.run = state;
    // While the prompt shows, the window takes no input and its controls stay as they were.
    if (state == RunState::Prompting) {
        m_state.acceptsInput = false;
        notify();
        return;
    }
    m_state.acceptsInput = true;
    // Kept in a member because mayClose() and applyCaptions() need it between state changes: a
    // language change during a check must not put the check caption back on the Start button.
    m_offersCancel = OffersCancel(state);
    const Texts& texts = TextsFor(language());
    m_state[Control::StartButton].caption = m_offersCancel ? texts.cancelCaption : texts.checkCaption;
    m_state[Control::FileMenu].enabled = !m_offersCancel;
    // The path may be changed until the check has looked at it, and again once Cancel has been pressed.
    m_state[Control::SearchFileButton].enabled =
        state == RunState::Idle || state == RunState::Starting || state == RunState::Cancelling;
    // Written directly and not through setBusy(), so that the view gets one notify() with the
    // whole new state.
    m_state.busy = state == RunState::WaitingForRunningCopy || state == RunState::Running ||
                   state == RunState::Cancelling;
    // Print and Copy are enabled by the first run that reaches its end, and stay so.
    if (finishedOnce) {
        m_state[Control::PrintButton].enabled = true;
        m_state[Control::CopyItem].enabled = true;
    }
    notify();
}

void MainWindowModel::focusMainWindow() {
    m_view.bringToFront();
}

void MainWindowModel::showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // The earlier value is put back, so a message shown without the hourglass does not switch it
    // on.
    const bool busy = m_state.busy;
    setBusy(false);
    m_view.showMessage(text, caption, icon);
    setBusy(busy);
}

bool MainWindowModel::askExtendedSearch(const std::string& caption, const std::string& text) {
    return m_view.askOkCancel(caption, text);
}

void MainWindowModel::dispatchPending() {
    m_view.dispatchPending();
}

} // namespace tambrix::window
