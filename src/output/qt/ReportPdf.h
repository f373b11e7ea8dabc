#pragma once

#include "output/PrintReport.h"

#include <functional>
#include <string>

namespace tambrix::qtoutput {

// Writes the report of the grid (PrintReport) as a PDF file, landscape on the locale's page size, without
// a display: a process that has no Qt application yet gets an offscreen one for the call. The file
// appears only when it is complete, at the place ReportTarget gives. Throws ReportFileError when it cannot
// be written, RunTimeError when the layout fails, and ReportStopped when `stopRequested` (asked after each
// page and before the file is put in place) answers true; none of them leaves a file behind.
void WriteReportPdf(const std::string& fileName, Language language, const ResultGrid& grid,
                    const std::string& path, const ReportSettings& settings,
                    std::function<bool()> stopRequested = {});

// The moment for a report's title: `today` and the local time of day now, to the second.
ReportMoment ReportMomentNow(const CalendarDate& today);

} // namespace tambrix::qtoutput
