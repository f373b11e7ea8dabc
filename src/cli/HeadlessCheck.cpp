#include "cli/HeadlessCheck.h"

#include "app/LanguageSetting.h"
#include "app/ServicesFactory.h"
#include "app/StartupLanguage.h"
#include "base/RunTimeError.h"
#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "cli/ConsoleView.h"
#include "cli/ReportFile.h"
#include "cli/ResultPrinter.h"
#include "platform/InterruptSignal.h"
#include "platform/ThisMachine.h"
#include "platform/simulated/WorldFile.h"

#include <ostream>

namespace tambrix::cli {

using platform::InterruptArrived;
using platform::InterruptScope;
using platform::WaitForInputOrInterrupt;

namespace {

// How JSON names the way the wait for the started program ended; nothing where there was no wait.
std::optional<std::string> SettledByName(platform::SettledBy settledBy) {
    switch (settledBy) {
    case platform::SettledBy::Idle:
        return "idle";
    case platform::SettledBy::QuietTime:
        return "quietTime";
    case platform::SettledBy::Exit:
        return "exit";
    case platform::SettledBy::Limit:
        return "limit";
    case platform::SettledBy::None:
        break;
    }
    return std::nullopt;
}

} // namespace

using app::MakeServices;
using app::StartupLanguage;

namespace {

constexpr int kExitInterrupted = 130;

// After the check: with --end the started program's processes are ended; a started process that still runs
// (without --end, or one that --end could not end) is named on `err`, so that nobody has to look for it.
void leaveOrEndProgram(const CommandLine& line, platform::SystemServices& services, std::ostream& err) {
    if (line.endProgram)
        services.endStartedProgram();
    if (const int pid = services.runningStartedProgram())
        err << "tambrix: left " << line.programPath << " running as process " << pid << '\n';
}

} // namespace

int RunHeadlessCheck(const CommandLine& line, std::ostream& out, std::ostream& err, std::istream& in) {
    ResultPrinter printer(line, err);
    if (!printer.ready())
        return 2;
    std::unique_ptr<platform::SystemServices> services;
    try {
        services = MakeServices(line.worldFile);
    } catch (const platform::simulated::WorldFileError& error) {
        err << "tambrix: " << error.what() << '\n';
        return 2;
    }
    // On this machine a bare program name is looked up on PATH, as a shell does.
    CommandLine checked = line;
    if (!line.worldFile) {
        const std::optional<std::string> found = platform::ProgramOnPath(line.programPath);
        if (!found) {
            err << "tambrix: no program named " << line.programPath << " in the folders of PATH (one in the "
                << "current folder is checked as ./" << line.programPath << ")\n";
            return printer.failedStatus(1);
        }
        checked.programPath = *found;
    }
    return RunHeadlessCheck(checked, printer, *services, out, err, in);
}

namespace {

// The check, its result and its report; the status.
int checkAndPrint(const CommandLine& line, ResultPrinter& printer, platform::SystemServices& services,
                  std::ostream& out, std::ostream& err, std::istream& in) {
    if (line.reportFile && !ReportCanGo(*line.reportFile, err))
        return printer.failedStatus(1);
    const std::string& program = line.programPath;
    const TextEncoding encoding = services.textEncoding();

    // The header language comes from the settings. A value that fails to read is reported as the window
    // reports it at start-up, and the check goes on as the window would: with the language as it stands
    // before the settings are read (English messages) and the header row never labelled, so its cells stay
    // empty.
    Language language = app::LanguageSetting().language();
    bool labelled = true;
    try {
        language = StartupLanguage(services.profileDirectory());
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        labelled = false;
    }

    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    ResultGrid grid;
    if (labelled)
        SetColumnHeaders(grid, language, encoding);
    ConsoleView view(program, line.programArguments, line.extendedSearch, language, err, in);
    CheckRun run(survey, grid, view);
    view.setOnCancelClick([&run] { run.click(); });
    services.setMessagePump(&view);
    const InterruptScope interrupts;

    RunOutcome outcome;
    try {
        outcome = run.click();
    } catch (const RunTimeError& error) {
        services.setMessagePump(nullptr);
        err << StandardErrorText(error) << '\n';
        return printer.failedStatus(1);
    }
    services.setMessagePump(nullptr);
    // An interrupted check, in whichever snapshot, has no result to print, save or compare.
    if (InterruptArrived())
        return kExitInterrupted;
    switch (outcome) {
    case RunOutcome::ProgramMissing:
    case RunOutcome::StartFailed:
    case RunOutcome::WaitCancelled:
    case RunOutcome::CancelRequested:
        return printer.failedStatus(1);
    case RunOutcome::Finished:
        break;
    }
    if (view.inputEnded())
        return printer.failedStatus(1);

    const platform::StartFacts started = services.lastStartFacts();
    if (started.untraced)
        err << "tambrix: the program's processes could not be traced (is Tambrix itself run under a "
               "tracer?): what they mapped before they ended is missing from the result\n";
    if (started.settledBy == platform::SettledBy::Limit)
        err << "tambrix: the program's mappings were still changing when the wait for them ran out: the "
               "result may be incomplete\n";

    // An interrupt while the result is printed ends the command before the report; one while the report
    // is written discards it. Once the report is in place, the command has done all it was asked.
    const int status = printer.print(
        {survey, grid, language, program, line.programArguments, {}, SettledByName(started.settledBy)}, out);
    if (InterruptArrived())
        return kExitInterrupted;
    if (status == ResultPrinter::kNotWritten)
        return 1;
    if (line.reportFile && !WriteReport(*line.reportFile, grid, program, language, services, err))
        return InterruptArrived() ? kExitInterrupted : printer.failedStatus(1);
    return status;
}

} // namespace

int RunHeadlessCheck(const CommandLine& line, ResultPrinter& printer, platform::SystemServices& services,
                     std::ostream& out, std::ostream& err, std::istream& in) {
    const int status = checkAndPrint(line, printer, services, out, err, in);
    // Only now: the result and the report may still read files through the program's processes (the
    // mapped copy of a file replaced since).
    leaveOrEndProgram(line, services, err);
    return status;
}

} // namespace tambrix::cli
