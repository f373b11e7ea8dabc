#include "output/IsoTime.h"

#include <cstdio>
#include <cstdlib>

namespace tambrix {

namespace {

// The seconds from 1970-01-01 00:00:00 to the fields of `fields` read as UTC (days from the civil date, as
// in the proleptic Gregorian calendar).
long long SecondsAsUtc(const std::tm& fields) {
    long long year = fields.tm_year + 1900LL;
    const int month = fields.tm_mon + 1;
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + fields.tm_mday - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

// The offset from UTC, in minutes, of `local`, the local time of `moment`: the difference of the two
// readings, as not every C library has tm_gmtoff.
long OffsetMinutes(const std::tm& local, std::time_t moment) {
    return static_cast<long>((SecondsAsUtc(local) - static_cast<long long>(moment)) / 60);
}

std::string format(const std::tm& local, long offset) {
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
    local.tm_isdst = -1;
    std::tm asked = local;
    const std::time_t moment = std::mktime(&local);
    const long offset = moment == static_cast<std::time_t>(-1) ? 0 : OffsetMinutes(local, moment);
    // mktime moves a time that a daylight saving change skips; the fields written stay the file's own.
    local.tm_year = asked.tm_year;
    local.tm_mon = asked.tm_mon;
    local.tm_mday = asked.tm_mday;
    local.tm_hour = asked.tm_hour;
    local.tm_min = asked.tm_min;
    local.tm_sec = asked.tm_sec;
    return format(local, offset);
}

std::string IsoLocalTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return format(local, OffsetMinutes(local, moment));
}

} // namespace tambrix
