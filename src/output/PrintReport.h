#pragma once

#include "base/TextEncoding.h"
#include "check/ResultGrid.h"
#include "formats/DateTimeFormats.h"
#include "output/ReportCanvas.h"
#include "output/ReportTitle.h"

#include <string>

namespace tambrix {

// What a report takes from the machine besides the grid: the international formats of the file dates,
// the encoding of the grid's texts, and the moment of printing.
struct ReportSettings {
    const DateTimeFormats& formats;
    TextEncoding encoding;
    ReportMoment moment;
};

// The report's fonts and its column headings (UTF-8).
ReportFont ReportTitleFont();
ReportFont ReportHeadingFont();
ReportFont ReportRowFont();
const char* ReportHeadingText(int column, Language language);

// Prints the grid as a landscape report: the title (naming `path`, in the grid's encoding) and the
// column headings at the top of every page, then one line per data row (rows 1 to the last). The
// orientation is put back afterwards. Column widths are measured in the row font, each cell followed by
// two spaces, and converted to design units. A run-time error (PrinterError, RangeError) ends the report:
// an open job is discarded and the orientation is put back before the error is passed on.
void PrintReport(Language language, const ResultGrid& grid, const std::string& path,
                 const ReportSettings& settings, ReportCanvas& printer);

} // namespace tambrix
