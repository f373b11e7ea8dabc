#include "shell/PrintCommand.h"

#include "formats/DateTimeFormats.h"
#include "output/PrintReport.h"
#include "output/qt/ReportPdf.h"

namespace tambrix::shell {

// The report on the default printer, its title dated with the formats of the file dates.
void PrintReport(const PrintRequest& request) {
    const DateTimeFormats formats(request.services->intlSection());
    const ReportSettings settings{formats, request.encoding,
                                  qtoutput::ReportMomentNow(request.services->today())};
    tambrix::PrintReport(request.language, *request.grid, FromUtf8(request.programPath, request.encoding),
                         settings, *request.printer);
}

} // namespace tambrix::shell
