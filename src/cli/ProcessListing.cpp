#include "cli/ProcessListing.h"

#include "base/RunTimeError.h"
#include "base/TextEncoding.h"
#include "check/FillResultGrid.h"
#include "cli/HeaderRow.h"
#include "cli/ResultPrinter.h"
#include "platform/ThisMachine.h"

#include <ostream>

namespace tambrix::cli {

int RunProcessListing(const CommandLine& line, std::ostream& out, std::ostream& err) {
    return RunProcessListing(line, {}, out, err);
}

int RunProcessListing(const CommandLine& line, const std::string& cacheDirectory, std::ostream& out,
                      std::ostream& err) {
    ResultPrinter printer(line, err);
    if (!printer.ready())
        return 2;
    platform::ProcessSurvey selected;
    try {
        selected = platform::SurveyRunningProcesses(line.processes, cacheDirectory);
    } catch (const platform::ProcessError& error) {
        err << "tambrix: " << TerminalText(error.what()) << '\n';
        return printer.failedStatus(1);
    }
    const std::vector<platform::RunningProcess>& processes = selected.processes;
    platform::SystemServices& services = *selected.services;

    ResultGrid grid;
    const Language language = LabelHeaderRow(grid, services, err);
    // With an empty before list every module of the processes is new, and with no tasks their executables
    // are candidates too, so the after snapshot gathers each mapped module with the facts of a check.
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    try {
        survey.TakeAfterSnapshot({});
        FillResultGrid(survey, grid);
    } catch (const RunTimeError& error) {
        err << TerminalText(StandardErrorText(error)) << '\n';
        return printer.failedStatus(1);
    }

    FinishedResult result{survey, grid, language, std::nullopt, {}, {}, std::nullopt, {}};
    for (const platform::RunningProcess& process : processes)
        result.processes.push_back({process.pid, process.executable});
    return printer.print(result, out).value_or(1);
}

} // namespace tambrix::cli
