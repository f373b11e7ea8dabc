/*
 * Writes local times as ISO 8601 text with their zone offset. Both overloads fill a std::tm, let
 * the C library find the offset, and share one formatter.
 */
#include "output/IsoTime.h"

#include <cstdio>
#include <cstdlib>

namespace tambrix {

namespace {

std::string format(const std::tm& local) {
    // tm_gmtoff counts seconds east of UTC. An offset of -12600 becomes -210 minutes, written as a
    // minus sign, 210 / 60 = 03 and 210 % 60 = 30, so -03:30.
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

} // namespace

std::string IsoLocalTime(const CalendarDate& date, const TimeOfDay& time) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    // A negative value makes mktime itself work out whether daylight saving time applies.
    local.tm_isdst = -1;
    std::tm asked = local;
    if (std::mktime(&local) == static_cast<std::time_t>(-1))
        local.tm_gmtoff = 0;
    // mktime moves a time that a daylight saving change skips; the fields written stay the file's own.
    local.tm_year = asked.tm_year;
    local.tm_mon = asked.tm_mon;
    local.tm_mday = asked.tm_mday;
    local.tm_hour = asked.tm_hour;
    local.tm_min = asked.tm_min;
    local.tm_sec = asked.tm_sec;
    return format(local);
}

std::string IsoLocalTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return format(local);
}

} // namespace tambrix
