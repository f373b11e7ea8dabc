#pragma once

#include "base/CalendarDate.h"

#include <ctime>
#include <string>

namespace tambrix {

// A date and time of day of the local time zone in ISO 8601 with the zone's offset at that moment,
// "1992-03-10T03:10:10+01:00". Where the local time is ambiguous or skipped (a change of daylight saving
// time), the offset is the one that the C library settles on.
std::string IsoLocalTime(const CalendarDate& date, const TimeOfDay& time);

// The moment in the same form, in local time.
std::string IsoLocalTime(std::time_t moment);

} // namespace tambrix
