#pragma once

#include <cstdint>

namespace tambrix {

// A calendar date of the proleptic Gregorian calendar.
struct CalendarDate {
    int year = 1;
    int month = 1;
    int day = 1;
    bool operator==(const CalendarDate&) const = default;
};

// A time of day, to the second.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TimeOfDay&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// True for a date of the years 1 to 9999 with a month of 1 to 12 and a day within that month.
bool IsValidDate(const CalendarDate& date);
bool IsValidTime(const TimeOfDay& time);

// Days from 30 December 1899 (day 0) to the date; negative before it.
std::int64_t DaySerial(const CalendarDate& date);

} // namespace tambrix
