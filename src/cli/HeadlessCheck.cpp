#include "cli/HeadlessCheck.h"

#include "app/ServicesFactory.h"
#include "app/StartupLanguage.h"
#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "cli/ConsoleView.h"
#include "output/ClipboardText.h"
#include "output/qt/ReportFileError.h"
#include "output/qt/ReportPdf.h"
#include "survey/RunTimeError.h"
#include "survey/platform/simulated/WorldFile.h"

#include <ostream>

namespace tambrix::cli {

using app::MakeServices;
using app::StartupLanguage;

namespace {

constexpr int kExitInterrupted = 130;

// The printed report of the check as a PDF file; false, with the reason on `err`, when it is not written.
bool WriteReport(const std::string& fileName, const ResultGrid& grid, const std::string& path, int language,
                 platform::SystemServices& services, std::ostream& err) {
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
    case RunOutcome::ProgramMissing: return 1;
    case RunOutcome::WaitCancelled:
    case RunOutcome::CancelRequested: return view.interrupted() ? kExitInterrupted : 1;
    case RunOutcome::Finished: break;
    }
    out << ToUtf8(ClipboardText(grid), encoding) << std::flush;
    if (line.reportFile && !WriteReport(*line.reportFile, grid, view.programPath(), language, *services, err))
        return 1;
    return view.interrupted() ? kExitInterrupted : 0;
}

} // namespace tambrix::cli
