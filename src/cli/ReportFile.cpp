#include "cli/ReportFile.h"

#include "base/RunTimeError.h"
#include "base/TextEncoding.h"
#include "formats/DateTimeFormats.h"
#include "output/qt/ReportFileError.h"
#include "output/qt/ReportPdf.h"
#include "output/qt/ReportTarget.h"
#include "platform/InterruptSignal.h"
#include "platform/ThisMachine.h"

#include <new>
#include <ostream>

namespace tambrix::cli {

using platform::InterruptArrived;
using platform::InterruptScope;
using platform::WaitForInputOrInterrupt;

namespace {

// The address space that writing a report takes beyond what the check has mapped: about 45 MiB for the
// example machine's report, measured under `ulimit -v`; the rest is room for a longer one.
constexpr std::uint64_t kReportAddressSpace = 64ull << 20;

} // namespace

bool ReportFilesWritten() {
    return true;
}

bool WriteReport(const std::string& fileName, const ResultGrid& grid, const std::string& path,
                 Language language, platform::SystemServices& services, std::ostream& err) {
    const DateTimeFormats formats(services.intlSection());
    const ReportSettings settings{formats, services.textEncoding(),
                                  qtoutput::ReportMomentNow(services.today())};
    // Qt's PDF engine does not survive an allocation that fails while it writes the fonts (it writes
    // through the null pointer): under an address-space limit it is started only with room for a report.
    if (const auto left = platform::AddressSpaceLeft(); left && *left < kReportAddressSpace) {
        err << "tambrix: the report cannot be written to " << TerminalText(fileName)
            << ": not enough memory\n";
        return false;
    }
    try {
        qtoutput::WriteReportPdf(fileName, language, grid, FromUtf8(path, services.textEncoding()), settings,
                                 InterruptArrived);
    } catch (const qtoutput::ReportStopped&) {
        return false;
    } catch (const qtoutput::ReportFileError& error) {
        err << "tambrix: " << TerminalText(error.what()) << '\n';
        return false;
    } catch (const RunTimeError& error) {
        err << TerminalText(StandardErrorText(error)) << '\n';
        return false;
    } catch (const std::bad_alloc&) {
        // The unfinished file is gone (the canvas removes it when the job is aborted).
        err << "tambrix: the report cannot be written to " << TerminalText(fileName)
            << ": not enough memory\n";
        return false;
    }
    return true;
}

bool ReportCanGo(const std::string& fileName, std::ostream& err) {
    try {
        qtoutput::ReportTarget(fileName);
    } catch (const qtoutput::ReportFileError& error) {
        err << "tambrix: " << TerminalText(error.what()) << '\n';
        return false;
    }
    return true;
}

} // namespace tambrix::cli
