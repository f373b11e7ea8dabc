#include "platform/kit/ReadableFormats.h"

#include "base/TextEncoding.h"
#include "formats/DateTimeFormats.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace tambrix::platform::kit {

namespace {

// Days above 12 so that day and month cannot be taken for each other, both ends of the DOS years, and
// the turns of the century; no 29 February, which a date without a year reads in the current year.
constexpr CalendarDate kSampleDates[] = {{1980, 1, 1},  {1992, 3, 10},  {1999, 12, 31},
                                         {2000, 1, 31}, {2026, 12, 22}, {2107, 12, 31}};
// Both halves of a 12-hour clock, with one- and two-digit hours.
constexpr TimeOfDay kSampleTimes[] = {{0, 0, 0},  {9, 5, 0},   {11, 59, 58},
                                      {12, 0, 0}, {13, 30, 0}, {23, 59, 58}};

std::string dateText(const DateTimeFormats& formats, const CalendarDate& date) {
    return formats.fileDateText(date, TextEncoding::Windows1252);
}

std::string timeText(const DateTimeFormats& formats, const TimeOfDay& time) {
    return formats.fileTimeText(time, TextEncoding::Windows1252);
}

bool readsBack(const IntlSection& intl, const CalendarDate& date) {
    const DateTimeFormats formats(intl);
    return formats.readDate(dateText(formats, date), date.year).has_value();
}

bool readsBack(const IntlSection& intl, const TimeOfDay& time) {
    const DateTimeFormats formats(intl);
    return formats.readTime(timeText(formats, time)).has_value();
}

// The first of `keys` whose default value lets the sample be read back; the last key when none does.
template <typename Sample>
std::string keyToBlame(const IntlSection& intl, const Sample& sample,
                       std::initializer_list<std::pair<const char*, const char*>> keys) {
    for (const auto& [key, fallback] : keys) {
        IntlSection mended = intl;
        mended[key] = fallback;
        if (readsBack(mended, sample))
            return key;
    }
    return std::data(keys)[keys.size() - 1].first;
}

std::string quoted(const std::string& text) {
    return "\"" + ToUtf8(text, TextEncoding::Windows1252) + "\"";
}

std::string digits(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

} // namespace

std::optional<UnreadableFormat> FindUnreadableFormat(const IntlSection& intl) {
    const DateTimeFormats formats(intl);
    const auto found = intl.find("sDate");
    const std::string separator = found == intl.end() ? "/" : found->second;
    // Settings under which some dates or times fail and others read back (morning times only, where the
    // morning's designator is too long) are taken: the check reports the failing ones as they come.
    const auto none = [&](const auto& samples) {
        return std::none_of(std::begin(samples), std::end(samples),
                            [&](const auto& sample) { return readsBack(intl, sample); });
    };
    if (none(kSampleDates)) {
        const CalendarDate& date = kSampleDates[0];
        return UnreadableFormat{keyToBlame(intl, date, {{"sDate", "/"}, {"sShortDate", "m/d/yy"}}),
                                "a date written with it cannot be read back (" + digits(date.year, 4) + "-" +
                                    digits(date.month, 2) + "-" + digits(date.day, 2) + " as " +
                                    quoted(dateText(formats, date)) + ", sDate " + quoted(separator) + ")"};
    }
    if (none(kSampleTimes)) {
        const TimeOfDay& time = kSampleTimes[0];
        return UnreadableFormat{keyToBlame(intl, time, {{"s1159", "am"}, {"s2359", "pm"}, {"sTime", ":"}}),
                                "a time written with it cannot be read back (" + digits(time.hour, 2) + ":" +
                                    digits(time.minute, 2) + " as " + quoted(timeText(formats, time)) + ")"};
    }
    return std::nullopt;
}

} // namespace tambrix::platform::kit
