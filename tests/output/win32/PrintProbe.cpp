// Prints the report of a check on a simulated machine on the default printer through GDI, for the tests
// that read the job back from a print server of their own (print_to_cups_test.py). It writes one line per
// run-time error that a report ended with (its standard error message), then "printed on PRINTER" and the
// orientation the canvas was left with, and exits 0 when the last report was printed, 1 otherwise.
//
//   tambrix_print_probe --world FILE --check PATH [--german]  the check of PATH on the machine of FILE
//   tambrix_print_probe --many N                              the check of C:\APPS\BIG.EXE with N libraries
// and, before either:
//   --again-at-first-page  a second report is asked for while the first page is passed on
//   --too-wide-first       a report whose first column is too wide to place is tried first
#include "base/RunTimeError.h"
#include "base/TextEncoding.h"
#include "check/CheckRun.h"
#include "output/PrintReport.h"
#include "output/win32/GdiPrinterCanvas.h"
#include "output/win32/ReportMomentNow.h"
#include "platform/simulated/SimulatedServices.h"
#include "platform/simulated/WorldFile.h"
#include "support/FakeView.h"
#include "support/ManyModulesWorld.h"

#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tambrix;

// Window messages as the report's canvas dispatches them: the first one runs `onFirst`.
class Pump final : public platform::MessagePump {
public:
    std::function<void()> onFirst;
    void dispatchPending() override {
        if (auto first = std::exchange(onFirst, nullptr))
            first();
    }
};

void printShowingErrors(Language language, const ResultGrid& grid, const std::string& path,
                        const ReportSettings& settings, ReportCanvas& printer, bool& printed) {
    try {
        PrintReport(language, grid, path, settings, printer);
        printed = true;
    } catch (const RunTimeError& error) {
        std::cout << StandardErrorText(error) << '\n';
        printed = false;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    bool again = false, tooWideFirst = false, german = false;
    std::string worldFile, program;
    int many = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--again-at-first-page")
            again = true;
        else if (arguments[i] == "--too-wide-first")
            tooWideFirst = true;
        else if (arguments[i] == "--german")
            german = true;
        else if (arguments[i] == "--world" && i + 1 < arguments.size())
            worldFile = arguments[++i];
        else if (arguments[i] == "--check" && i + 1 < arguments.size())
            program = arguments[++i];
        else if (arguments[i] == "--many" && i + 1 < arguments.size())
            many = std::stoi(arguments[++i]);
        else {
            std::cerr << "tambrix_print_probe: unknown argument " << arguments[i] << '\n';
            return 2;
        }
    }
    if (many > 0)
        program = "C:\\APPS\\BIG.EXE";
    platform::simulated::SimulatedServices services(many > 0 ? testing::manyModulesWorld(many)
                                                             : platform::simulated::LoadWorldFile(worldFile),
                                                    "C:\\nonexistent");
    testing::FakeView view;
    view.path = program;
    view.lang = german ? Language::German : Language::English;
    services.setMessagePump(&view);
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    ResultGrid grid;
    CheckRun run(survey, grid, view);
    if (run.click() != RunOutcome::Finished) {
        std::cerr << "tambrix_print_probe: the check of " << program << " did not finish\n";
        return 2;
    }

    const DateTimeFormats formats(services.intlSection());
    const TextEncoding encoding = services.textEncoding();
    const ReportSettings settings{formats, encoding, win32output::ReportMomentNow(services.today())};
    const std::string path = FromUtf8(program, encoding);
    Pump pump;
    win32output::GdiPrinterCanvas printer(&pump);
    bool printed = false;
    if (tooWideFirst) {
        ResultGrid wide = grid;
        wide.setCell(0, 1, std::string(20000, 'W'));
        printShowingErrors(view.lang, wide, path, settings, printer, printed);
    }
    if (again) {
        pump.onFirst = [&] {
            bool nestedPrinted = false;
            printShowingErrors(view.lang, grid, path, settings, printer, nestedPrinted);
        };
    }
    printShowingErrors(view.lang, grid, path, settings, printer, printed);
    if (!printed)
        return 1;
    std::cout << "printed on " << printer.printerName() << ", left in "
              << (printer.orientation() == PageOrientation::Landscape ? "landscape" : "portrait") << '\n';
    return 0;
}
