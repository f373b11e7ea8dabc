#pragma once

#include "platform/IntlSection.h"

#include <optional>
#include <string>

namespace tambrix::platform::kit {

// A key of the [intl] settings whose value makes the check fail, and why.
struct UnreadableFormat {
    std::string key;     // "sShortDate", "sDate", "sTime", "s1159" or "s2359"
    std::string problem; // in UTF-8, such as: a date written with it cannot be read back (... as "1999")
};

// Whether the settings write file dates and times that the check can read back. The check writes each
// file's date and time into the grid's cells (cut to their field lengths) and reads them back for the
// check value, so settings under which that fails for every date or every time (no day or month in
// sShortDate, a digit or nothing as sDate or sTime) fail every check. Some sample dates and times are
// written and read back; when no date, or no time, reads back, the key is named whose default value would
// let the first sample be read. nullopt when some date and some time read back (a check may still fail
// on the others, with the run-time error it reports then). `intl` holds Windows-1252 texts.
std::optional<UnreadableFormat> FindUnreadableFormat(const IntlSection& intl);

} // namespace tambrix::platform::kit
