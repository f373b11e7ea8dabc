#include "cli/HeadlessCheck.h"

#include "app/LanguageSetting.h"
#include "app/ServicesFactory.h"
#include "app/StartupLanguage.h"
#include "base/RunTimeError.h"
#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "cli/ConsoleView.h"
#include "cli/ResultPrinter.h"
#include "output/qt/ReportFileError.h"
#include "output/qt/ReportPdf.h"
#include "platform/linux/launch/ProgramOnPath.h"
#include "platform/simulated/WorldFile.h"

#include <ostream>

namespace tambrix::cli {

using app::MakeServices;
using app::StartupLanguage;

namespace {

constexpr int kExitInterrupted = 130;

// The printed report of the check as a PDF file; false, with the reason on `err`, when it is not written.
bool WriteReport(const std::string& fileName, const ResultGrid& grid, const std::string& path,
                 Language language, platform::SystemServices& services, std::ostream& err) {
    const DateTimeFormats formats(services.intlSection());
    CalendarDate today;
    services.today(today.year, today.month, today.day);
    const ReportSettings settings{formats, services.textEncoding(), qtoutput::ReportMomentNow(today)};
    try {
        qtoutput::WriteReportPdf(fileName, language, grid, FromUtf8(path, services.textEncoding()), settings);
    } catch (const qtoutput::ReportFileError& error) {
        err << "tambrix: " << error.what() << '\n';
        return false;
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        return false;
    }
    return true;
}

} // namespace

int RunHeadlessCheck(const CommandLine& line, std::ostream& out, std::ostream& err, std::istream& in) {
    ResultPrinter printer(line, err);
    if (!printer.ready())
        return 2;
    // On this machine a bare program name is looked up on PATH, as a shell does.
    const std::string program =
        line.worldFile ? line.programPath : platform::linuxos::ProgramOnPath(line.programPath);
    std::unique_ptr<platform::SystemServices> services;
    try {
        services = MakeServices(line.worldFile);
    } catch (const platform::simulated::WorldFileError& error) {
        err << "tambrix: " << error.what() << '\n';
        return 2;
    }
    const TextEncoding encoding = services->textEncoding();

    // The header language comes from the settings. A value that fails to read is reported as the window
    // reports it at start-up, and the check goes on as the window would: with the language as it stands
    // before the settings are read (English messages) and the header row never labelled, so its cells stay
    // empty.
    Language language = app::LanguageSetting().language();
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
    ConsoleView view(program, line.extendedSearch, language, err, in);
    CheckRun run(survey, grid, view);
    view.setOnCancelClick([&run] { run.click(); });
    services->setMessagePump(&view);
    const ConsoleView::InterruptScope interrupts;

    RunOutcome outcome;
    try {
        outcome = run.click();
    } catch (const RunTimeError& error) {
        err << StandardErrorText(error) << '\n';
        return printer.failedStatus(1);
    }
    switch (outcome) {
    case RunOutcome::ProgramMissing:
    case RunOutcome::StartFailed:
        return printer.failedStatus(1);
    case RunOutcome::WaitCancelled:
    case RunOutcome::CancelRequested:
        return view.interrupted() ? kExitInterrupted : printer.failedStatus(1);
    case RunOutcome::Finished:
        break;
    }
    const platform::StartCaveats caveats = services->lastStartCaveats();
    if (caveats.untraced)
        err << "tambrix: the program's processes could not be traced (is Tambrix itself run under a "
               "tracer?): what "
               "they mapped before they ended is missing from the result\n";
    if (caveats.unsettled)
        err << "tambrix: the program's mappings were still changing when the wait for them ran out: the "
               "result "
               "may be incomplete\n";
    const int status = printer.print({survey, grid, language, program, {}}, out);
    if (status == ResultPrinter::kNotWritten)
        return 1;
    if (line.reportFile && !WriteReport(*line.reportFile, grid, program, language, *services, err))
        return printer.failedStatus(1);
    return view.interrupted() ? kExitInterrupted : status;
}

} // namespace tambrix::cli
