#include "cli/HeadlessCheck.h"

#include "app/ServicesFactory.h"
#include "base/RunTimeError.h"
#include "base/TextEncoding.h"
#include "check/CheckRun.h"
#include "cli/ConsoleView.h"
#include "cli/EndOfCheck.h"
#include "cli/HeaderRow.h"
#include "cli/MessagePumpScope.h"
#include "cli/ReportFile.h"
#include "cli/ResultPrinter.h"
#include "cli/UnexpectedFailure.h"
#include "platform/InterruptSignal.h"
#include "platform/ThisMachine.h"

#include <algorithm>
#include <exception>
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

// Everything that may leave the result incomplete: the back end's own caveats, and, where it gave none of
// that kind, a general one for a program that could not be traced or a wait that reached its limit.
std::vector<CaveatNote> CaveatsOf(const platform::StartFacts& started) {
    std::vector<CaveatNote> notes;
    const auto has = [&started](const std::string& kind) {
        return std::any_of(started.caveats.begin(), started.caveats.end(),
                           [&kind](const platform::StartCaveat& caveat) { return caveat.kind == kind; });
    };
    if (started.untraced && !has("untraced"))
        notes.push_back(
            {"untraced", 0,
             "the program's processes could not be traced (is Tambrix itself run under a tracer?): "
             "what they mapped before they ended is missing from the result"});
    for (const platform::StartCaveat& caveat : started.caveats)
        notes.push_back({caveat.kind, caveat.pid, caveat.text});
    if (started.settledBy == platform::SettledBy::Limit && !has("limit"))
        notes.push_back(
            {"limit", 0,
             "the program's mappings were still changing when the wait for them ran out: the result "
             "may be incomplete"});
    return notes;
}

} // namespace

using app::MakeServices;

int RunHeadlessCheck(const CommandLine& line, std::ostream& out, std::ostream& err, std::istream& in) {
    ResultPrinter printer(line, err);
    if (!printer.ready())
        return 2;
    std::unique_ptr<platform::SystemServices> services;
    try {
        services = MakeServices(line.worldFile);
    } catch (const app::ServicesUnavailable& error) {
        err << "tambrix: " << TerminalText(error.what()) << '\n';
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

    ResultGrid grid;
    const Language language = LabelHeaderRow(grid, services, err);
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    ConsoleView view(program, line.programArguments, line.extendedSearch, language, err, in);
    CheckRun run(survey, grid, view);
    view.setOnCancelClick([&run] { run.click(); });
    RunOutcome outcome;
    {
        // The view pumps messages only while the run lives, also when the run ends by an exception.
        const MessagePumpScope pumping(services, view);
        // An interrupt that came before the start starts nothing.
        if (InterruptArrived())
            return platform::InterruptStatus();
        try {
            outcome = run.click();
        } catch (const RunTimeError& error) {
            err << TerminalText(StandardErrorText(error)) << '\n';
            return printer.failedStatus(1);
        }
    }
    // An interrupted check, in whichever snapshot, has no result to print, save or compare.
    if (InterruptArrived())
        return platform::InterruptStatus();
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

    const std::vector<CaveatNote> caveats = CaveatsOf(services.lastStartFacts());
    for (const CaveatNote& caveat : caveats)
        err << "tambrix: " << caveat.text << '\n';
    const platform::StartFacts started = services.lastStartFacts();

    // An interrupt while the result is printed ends the command before the report; one while the report
    // is written discards it. Once the report is in place, the command has done all it was asked.
    const auto status = printer.print({survey,
                                       grid,
                                       language,
                                       program,
                                       line.programArguments,
                                       {},
                                       SettledByName(started.settledBy),
                                       caveats},
                                      out);
    if (InterruptArrived())
        return platform::InterruptStatus();
    if (!status)
        return 1;
    if (line.reportFile && !WriteReport(*line.reportFile, grid, program, language, services, err))
        return InterruptArrived() ? platform::InterruptStatus() : printer.failedStatus(1);
    return *status;
}

} // namespace

int RunHeadlessCheck(const CommandLine& line, ResultPrinter& printer, platform::SystemServices& services,
                     std::ostream& out, std::ostream& err, std::istream& in) {
    // Ctrl+C, SIGTERM and SIGHUP cancel the check and still let --end end the program.
    const InterruptScope interrupts;
    // Only once the check is over, however it ends: the result and the report may still read files through
    // the program's processes (the mapped copy of a file replaced since).
    EndOfCheck endOfCheck(line, services, err);
    int status = 1;
    try {
        status = checkAndPrint(line, printer, services, out, err, in);
    } catch (const std::exception& error) {
        // Whatever else stops the check (memory that runs out): one line, and the program is still ended
        // or named below.
        err << UnexpectedFailureText(error) << '\n';
        status = printer.failedStatus(1);
    }
    endOfCheck.finish();
    return status;
}

} // namespace tambrix::cli
