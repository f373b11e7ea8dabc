#pragma once

#include "platform/IntlSection.h"
#include "platform/kit/LocaleTimeFormats.h"

#include <string>

namespace tambrix::platform::linuxos {

using kit::IntlFromTimeFormats;
using kit::LocaleTimeFormats;

// The international settings of the user's LC_TIME locale (LC_ALL, LC_TIME, LANG, as the C library reads
// them now). The C and POSIX locales, and a locale that is not installed, give the US defaults:
// sShortDate "M/d/yy", sDate "/", sTime ":", iTime "0", iTLZero "0", s1159 "AM", s2359 "PM".
// Texts are UTF-8 whatever the locale's own character set.
IntlSection IntlFromLocale();

// The [intl] section of WIN.INI in `profileDirectory` when that file has one (as it stands, even empty);
// otherwise IntlFromLocale().
IntlSection ReadIntlSettings(const std::string& profileDirectory);

} // namespace tambrix::platform::linuxos
