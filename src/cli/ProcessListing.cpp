/*
 * Resolves the --pid words to running processes, surveys what those processes have mapped, and
 * hands the filled grid to a ResultPrinter, whose status becomes the exit status. The printer is
 * made first, so a saved result that cannot be read ends the command before a process is looked
 * up. A failure on the way to the grid is reported on `err` and leaves through failedStatus.
 */
#include "cli/ProcessListing.h"

#include "app/LanguageSetting.h"
#include "app/StartupLanguage.h"
#include "base/RunTimeError.h"
#include "check/FillResultGrid.h"
#include "cli/ResultPrinter.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/proc/RunningProcesses.h"

#include <ostream>

namespace tambrix::cli {

int RunProcessListing(const CommandLine& line, std::ostream& out, std::ostream& err) {
    return RunProcessListing(line, "/proc", {}, out, err);
}

int RunProcessListing(const CommandLine& line, const std::string& procRoot, const std::string& cacheDirectory,
                      std::ostream& out, std::ostream& err) {
    using namespace platform::linuxos;
    ResultPrinter printer(line, err);
    if (!printer.ready())
        return 2;
    std::vector<RunningProcess> processes;
    try {
        processes = SelectProcesses(procRoot, line.processes);
    } catch (const ProcessError& error) {
        err << "tambrix: " << error.what() << '\n';
        // While comparing, this gives 2 instead of 1, because 1 would there mean that the results
        // differ.
        return printer.failedStatus(1);
    }

    LinuxOptions options;
    options.procRoot = procRoot;
    options.cacheDirectory = cacheDirectory;
    for (const RunningProcess& process : processes)
        options.processes.push_back(process.pid);
    // The survey works on these services and the printer asks it for them again, so they must
    // outlive both uses.
    LinuxServices services(options);

    Language language = app::LanguageSetting().language(); // as before the settings are read
    bool labelled = true;
    try {
        language = app::StartupLanguage(services.profileDirectory());
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        // The failed call assigned nothing, so `language` keeps its earlier value and the header
        // row stays empty.
        labelled = false;
    }

    // With an empty before list every module of the processes is new, and with no tasks their executables
    // are candidates too, so the after snapshot gathers each mapped module with the facts of a check.
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    ResultGrid grid;
    if (labelled)
        SetColumnHeaders(grid, language, services.textEncoding());
    try {
        survey.TakeAfterSnapshot({});
        FillResultGrid(survey, grid);
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        return printer.failedStatus(1);
    }

    // Nothing was started or waited for, so program, arguments and the way the wait ended stay
    // empty; the processes take their place.
    FinishedResult result{survey, grid, language, std::nullopt, {}, {}, std::nullopt};
    for (const RunningProcess& process : processes)
        result.processes.push_back({process.pid, process.executable});
    const int status = printer.print(result, out);
    // kNotWritten is a marker between printer and caller, not an exit status; 0 and 1 pass through
    // unchanged.
    return status == ResultPrinter::kNotWritten ? 1 : status;
}

} // namespace tambrix::cli
