#pragma once

#include "platform/IntlSection.h"

#include <string>

namespace tambrix::platform::windows {

// The date and time settings of a Windows locale, as GetLocaleInfoEx gives them (UTF-8). The short date
// pattern holds its own separators, so the older LOCALE_SDATE is not needed.
struct LocaleDateTimeTexts {
    std::string shortDate;     // LOCALE_SSHORTDATE, e.g. "dd.MM.yyyy"
    std::string timeSeparator; // LOCALE_STIME
    std::string clock;         // LOCALE_ITIME: "0" for the 12-hour clock, "1" for the 24-hour clock
    std::string hourZero;      // LOCALE_ITLZERO: "1" when hours have a leading zero
    std::string am;            // LOCALE_S1159
    std::string pm;            // LOCALE_S2359
};

// The [intl] keys sShortDate, sDate, sTime, iTime, iTLZero, s1159 and s2359 for those settings, made and
// tried the same way as for any locale (IntlFromTimeFormats): the short date's fields d, dd, M, MM, y, yy,
// yyyy are kept, a month name becomes the month's number, day names and eras are left out, quoted texts
// are literals; the time is the hour as iTime and iTLZero say, the separator, the minutes. Keys that would
// not read back as they were fall back as IntlFromTimeFormats says.
IntlSection IntlFromLocaleTexts(const LocaleDateTimeTexts& texts);

// The settings of the user's locale (LOCALE_NAME_USER_DEFAULT); the US defaults when they cannot be read.
LocaleDateTimeTexts UserLocaleTexts();

// The [intl] section of WIN.INI in `profileDirectory` when that file has one (as it stands, even empty);
// otherwise IntlFromLocaleTexts(UserLocaleTexts()). Throws SettingsFileError, naming the file and the key,
// for a section whose dates or times would not read back (FindUnreadableFormat).
IntlSection ReadIntlSettings(const std::string& profileDirectory);

} // namespace tambrix::platform::windows
