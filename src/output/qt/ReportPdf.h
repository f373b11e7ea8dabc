#pragma once

#include "output/PrintReport.h"

#include <string>

namespace tambrix::qtoutput {

// Writes the report of the grid (PrintReport) as a PDF file, landscape on the locale's page size, without
// a display: a process that has no Qt application yet gets an offscreen one for the call. The file
// appears only when it is complete. Throws ReportFileError when it cannot be written and RunTimeError
// when the layout fails.
void WriteReportPdf(const std::string& fileName, Language language, const ResultGrid& grid,
                    const std::string& path, const ReportSettings& settings);

// The moment for a report's title: `today` and the local time of day now, to the second.
ReportMoment ReportMomentNow(const CalendarDate& today);

} // namespace tambrix::qtoutput
