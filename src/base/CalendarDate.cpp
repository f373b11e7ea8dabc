/*
 * Checks dates and times and counts days in integer arithmetic alone; DaySerial validates nothing,
 * so its callers must pass a real date.
 */
#include "base/CalendarDate.h"

namespace tambrix {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Tested before the lookup, since month - 1 would otherwise index outside the table.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(const CalendarDate& date) {
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
}

bool IsValidTime(const TimeOfDay& time) {
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59;
}

std::int64_t DaySerial(const CalendarDate& date) {
    // Days since 1 March of year 0 by the usual era arithmetic, then moved to the 1899-12-30 origin.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative y is lowered by 399 first: y = -1 gives era
    // -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = (date.month + 9) % 12;
    // Starting in March puts the leap day last; the fraction gives the days before the month, 31
    // for April (1) and 61 for May (2).
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t daysFromCivilOrigin = era * 146097 + dayOfEra; // 0 = 0000-03-01
    constexpr std::int64_t kOrigin1899 = 693899;                      // 1899-12-30 counted the same way
    return daysFromCivilOrigin - kOrigin1899;
}

} // namespace tambrix
