#pragma once

#include "output/ReportTitle.h"

namespace tambrix::win32output {

// The moment for a report's title: `today` (as the back end gives it: a simulated machine may fix it) and
// the local time of day now, to the second (GetLocalTime).
ReportMoment ReportMomentNow(const CalendarDate& today);

} // namespace tambrix::win32output
