#pragma once

#include "base/CalendarDate.h"

#include <cstdint>

namespace tambrix {

// A file's date and time of day decoded from a packed DOS stamp.
struct FileDateTime {
    CalendarDate date;
    TimeOfDay time;
};

// Decodes the stamp: date in the high 16 bits (bits 9-15 year since 1980, 5-8 month, 0-4 day), time in the
// low 16 bits (11-15 hours, 5-10 minutes, 0-4 seconds in steps of two). Throws EncodeError::date() for a
// month of 0 or above 12 or a day of 0 or past the month's end (the date is tested first), and
// EncodeError::time() for an hour above 23, a minute above 59 or 60 and 62 seconds.
FileDateTime DecodeDosStamp(std::uint32_t stamp);

// The first and the last moment that a DOS stamp holds: 1 January 1980 00:00:00 and 31 December 2107
// 23:59:58. A file time outside that range is shown as the nearer of the two.
inline constexpr std::uint32_t kFirstDosStamp = 0x00210000u;
inline constexpr std::uint32_t kLastDosStamp = 0xFF9FBF7Du;

// The stamp of a date from 1980 to 2107 and a time of day (seconds rounded down to even).
std::uint32_t EncodeDosStamp(const CalendarDate& date, const TimeOfDay& time);

} // namespace tambrix
