#pragma once

#include "base/CalendarDate.h"
#include "base/TextEncoding.h"
#include "platform/IntlSection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix {

// The room a file date and a file time have in a result (the grid's fields): a text written with the formats
// is cut to it before it is read back.
inline constexpr std::size_t FileDateFieldLength = 15;
inline constexpr std::size_t FileTimeFieldLength = 8;

// The short date and time formats of the Windows international settings, taken once from an [intl]
// section, and the reading back of texts written with them. Missing keys take these defaults:
// sShortDate "m/d/yy", sDate "/", sTime ":", iTime and iTLZero 0, s1159 "am", s2359 "pm".
class DateTimeFormats {
public:
    explicit DateTimeFormats(const platform::IntlSection& intl = {});

    // The date by the sShortDate pattern: d and dd the day, m and mm the month (doubled: leading zero),
    // yy the year's last two digits, yyyy the whole year, letters in either case; each "/" is written as
    // the date separator, every other character as it stands. Longer runs of a letter repeat the
    // longest form that fits (ddd is dd then d; yyy counts as yyyy; a single y as yy).
    std::string shortDateText(const CalendarDate& date) const;
    // Hour, time separator, two-digit minutes; the hour with a leading zero when iTLZero is not 0; with
    // iTime 0 a 12-hour clock followed by a blank and the morning or afternoon designator.
    std::string shortTimeText(const TimeOfDay& time) const;
    // As the short time, with the separator and two-digit seconds after the minutes.
    std::string longTimeText(const TimeOfDay& time) const;

    // The short date and the short time as a result's file date and file time hold them: cut to
    // FileDateFieldLength and FileTimeFieldLength (never inside a character of `encoding`).
    std::string fileDateText(const CalendarDate& date, TextEncoding encoding) const;
    std::string fileTimeText(const TimeOfDay& time, TextEncoding encoding) const;

    // Reads back a date: three numbers parted by the date separator in the order of the pattern's first
    // d, m or y letter (two numbers: `currentYear`); a year below 100 is 1900 plus it. Blanks before each
    // part and at the end are allowed. nullopt when the text is no valid date of the years 1 to 9999.
    std::optional<CalendarDate> readDate(std::string_view text, int currentYear) const;
    // Reads back a time: hours, minutes and optional seconds parted by the time separator, optionally
    // followed by a designator (the settings' morning and afternoon strings, or AM and PM, any letter case;
    // the hour is then 1 to 12, 12 counting as 0). nullopt when the text is no valid time of day.
    std::optional<TimeOfDay> readTime(std::string_view text) const;

private:
    enum class Order { MonthDayYear, DayMonthYear, YearMonthDay };

    std::string hourText(int hour) const;

    std::string m_shortDate;
    std::string m_dateSeparator;
    std::string m_timeSeparator;
    bool m_twentyFourHours = false;
    bool m_leadingZero = false;
    std::string m_morning;
    std::string m_afternoon;
    Order m_order = Order::MonthDayYear;
};

// The value of an [intl] key read as Windows reads profile numbers: the leading decimal digits, with an
// optional sign; 0 when there are none.
int ProfileNumber(const std::string& text);

} // namespace tambrix
