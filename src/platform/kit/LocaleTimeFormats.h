#pragma once

#include "platform/IntlSection.h"

#include <string>

namespace tambrix::platform::kit {

// The time-related texts of a locale, in strftime formats and the designators (as nl_langinfo gives them;
// other systems' locale data is written into the same form).
struct LocaleTimeFormats {
    std::string dateFormat;     // D_FMT, e.g. "%d.%m.%Y"
    std::string timeFormat;     // T_FMT, e.g. "%H:%M:%S"
    std::string timeFormatAmPm; // T_FMT_AMPM, what %r stands for
    std::string am;             // AM_STR
    std::string pm;             // PM_STR
};

// The [intl] keys sShortDate, sDate, sTime, iTime, iTLZero, s1159 and s2359 that show dates and times as
// the locale's formats do, as far as a file's date and time so shown fit their fields and read back. The
// date pattern uses d, M and y (month names become numbers; %C right before %y is yyyy); when the date
// fields are separated by one and the same text, the pattern writes "/" there and sDate holds that text
// ("%d.%m.%Y" gives "dd/MM/yyyy" and "."), otherwise the texts stand in the pattern as they are (less any
// d, m, y or "/") and sDate is "/". %H and %k give the 24-hour clock, %I, %l and %r the 12-hour clock; %k,
// %l and the flags "-" and "_" give hours without a leading zero. sTime is the text between the hour and
// the minutes. A date without day, month or year, or a time without an hour, keeps the US defaults for its
// keys.
// The result is then tried: sample dates and times written with it must fit the file date and time
// fields (FileDateFieldLength and FileTimeFieldLength) whole and read back as they were (a two-digit year
// as its two digits). A date that does not becomes its fields alone, in the order that the first of them
// gives to the reading (d: day, month, year; M: month, day, year; y: year, month, day), with the first
// separator as sDate when that is one ASCII punctuation mark between blanks, otherwise "/"
// ("%Y年%m月%d日" gives "yyyy/MM/dd" and "/", "%d. %b %Y" "dd/MM/yyyy" and "."). A time that does not, or
// whose format writes a word of the minutes' own after them that the short time cannot ("%H時%M分%S秒"),
// takes ":" as sTime, then the 24-hour clock, then both, until it does.
IntlSection IntlFromTimeFormats(const LocaleTimeFormats& formats);

// The US defaults of those keys: sShortDate "M/d/yy", sDate "/", sTime ":", iTime "0", iTLZero "0",
// s1159 "AM", s2359 "PM".
IntlSection UsIntlDefaults();

} // namespace tambrix::platform::kit
