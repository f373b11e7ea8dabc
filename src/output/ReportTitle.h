#pragma once

#include "base/CalendarDate.h"
#include "base/TextEncoding.h"
#include "survey/DateTimeFormats.h"

#include <string>

namespace tambrix {

// The moment a report is printed, shown in its title.
struct ReportMoment {
    CalendarDate date;
    TimeOfDay time;
};

// The report's title in the grid's encoding, cut to 255 bytes: "Benutzte Module für PATH vom " (German,
// language 1) or "Modules in use by PATH on " (otherwise), then the date in the short date format, a
// space and the time in the long time format. `path` is in the grid's encoding too.
std::string ReportTitle(int language, const std::string& path, const ReportMoment& moment,
                        const DateTimeFormats& formats, TextEncoding encoding);

} // namespace tambrix
