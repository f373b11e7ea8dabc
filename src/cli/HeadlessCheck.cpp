#include "cli/HeadlessCheck.h"

#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "cli/ConsoleView.h"
#include "cli/ServicesFactory.h"
#include "output/ClipboardText.h"
#include "cli/StartupLanguage.h"
#include "survey/RunTimeError.h"
#include "survey/platform/simulated/WorldFile.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace tambrix::cli {

namespace {

constexpr int kExitInterrupted = 130;

} // namespace

int RunHeadlessCheck(const CommandLine& line, std::ostream& out, std::ostream& err, std::istream& in) {
    std::unique_ptr<platform::SystemServices> services;
    try {
        services = MakeServices(line.worldFile);
    } catch (const platform::simulated::WorldFileError& error) {
        err << "tambrix: " << error.what() << '\n';
        return 2;
    }
    const TextEncoding encoding = services->textEncoding();

    // The header language comes from the settings. A value that fails to read is reported as the window
    // reports it at start-up, and the check goes on as the window would: with the language left at 0
    // (English messages) and the header row never labelled, so its cells stay empty.
    int language = 0;
    bool labelled = true;
    try {
        language = StartupLanguage(services->profileDirectory());
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        labelled = false;
    }

    ModuleSurvey survey(*services, DateTimeFormats(services->intlSection()));
    ResultGrid grid;
    if (labelled)
        SetColumnHeaders(grid, language, encoding);
    ConsoleView view(line.programPath, line.extendedSearch, language, err, in);
    CheckRun run(survey, grid, view);
    view.setOnCancelClick([&run] { run.StartButtonClick(); });
    services->setMessagePump(&view);
    const ConsoleView::InterruptScope interrupts;

    RunOutcome outcome;
    try {
        outcome = run.StartButtonClick();
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        return 1;
    }
    switch (outcome) {
    case RunOutcome::ProgramMissing:
    case RunOutcome::StartFailed:
        return 1;
    case RunOutcome::WaitCancelled:
    case RunOutcome::CancelRequested: return view.interrupted() ? kExitInterrupted : 1;
    case RunOutcome::Finished: break;
    }
    // A result that does not reach its reader (a full disk, a closed pipe) is a failure, not a success.
    errno = 0;
    out << ToUtf8(ClipboardText(grid), encoding) << std::flush;
    if (!out) {
        const int cause = errno;
        err << "tambrix: the result could not be written" << (cause != 0 ? ": " : "")
            << (cause != 0 ? std::strerror(cause) : "") << '\n';
        return 1;
    }
    return view.interrupted() ? kExitInterrupted : 0;
}

} // namespace tambrix::cli
