/*
 * Converts an ISO 8601 time into a count of seconds that can be compared across time zones.
 * UtcMoment checks the separators at their fixed positions, reads the fields with digitsAt, adds
 * the day count of daysFromCivil to the time of day and takes off the zone's offset.
 */
#include "compare/UtcMoment.h"

namespace tambrix {

namespace {

// The number of the `width` digits at `at`; nullopt where one of them is no digit.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2;
    // Division truncates towards zero, so negative years are shifted first: year -1 falls in era
    // -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // March counts as month 0; April, month 1, gives (153 + 2) / 5 = 31 days before it.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::optional<long long> UtcMoment(std::string_view iso) {
    // YYYY-MM-DDTHH:MM:SS then Z or +HH:MM / -HH:MM.
    if (iso.size() < 20 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' ||
        iso[16] != ':')
        return std::nullopt;
    const auto year = digitsAt(iso, 0, 4), month = digitsAt(iso, 5, 2), day = digitsAt(iso, 8, 2);
    const auto hour = digitsAt(iso, 11, 2), minute = digitsAt(iso, 14, 2), second = digitsAt(iso, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    long long offset = 0;
    const std::string_view zone = iso.substr(19);
    if (zone != "Z") {
        const auto hours = digitsAt(zone, 1, 2), minutes = digitsAt(zone, 4, 2);
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !hours || !minutes ||
            *hours > 23 || *minutes > 59)
            return std::nullopt;
        // For "+01:00" this is 3600, and subtracting it below turns 03:10:10 into 02:10:10 UTC.
        offset = (*hours * 60LL + *minutes) * 60 * (zone[0] == '-' ? -1 : 1);
    }
    return daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600LL + *minute * 60LL + *second - offset;
}

} // namespace tambrix
