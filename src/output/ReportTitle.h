#pragma once

#include "base/CalendarDate.h"
#include "base/Language.h"
#include "base/TextEncoding.h"
#include "formats/DateTimeFormats.h"

#include <string>

namespace tambrix {

// The moment a report is printed, shown in its title.
struct ReportMoment {
    CalendarDate date;
    TimeOfDay time;
};

// The report's title in the grid's encoding, cut to 255 bytes: "Benutzte Module für PATH vom " (German)
// or "Modules in use by PATH on " (English), then the date in the short date format, a
// space and the time in the long time format. `path` is in the grid's encoding too.
std::string ReportTitle(Language language, const std::string& path, const ReportMoment& moment,
                        const DateTimeFormats& formats, TextEncoding encoding);

} // namespace tambrix
