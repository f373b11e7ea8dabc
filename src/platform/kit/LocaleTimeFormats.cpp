#include "platform/kit/LocaleTimeFormats.h"

#include "base/TextEncoding.h"
#include "formats/DateTimeFormats.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace tambrix::platform::kit {

namespace {

// One piece of a strftime format: a conversion ("%-d" gives conversion 'd', flag '-') or a literal text.
struct Piece {
    char conversion = 0; // 0 for a literal
    char flag = 0;
    std::string text;
};

// How much a format may expand to. A real one writes out to a few dozen pieces; a locale whose %r format
// names %r several times would otherwise grow with a power of that number at every level of nesting.
constexpr std::size_t kMaxExpansion = 4096; // pieces, literal bytes and composites together

// Splits a strftime format into literals and conversions, with the composite conversions (%D, %F, %T, %R,
// %r) written out. Unknown conversions are kept for the caller to ignore; glibc's flags, field widths and
// the E and O modifiers are read over. The expansion stops once `budget` (pieces and literal bytes) is
// spent (each piece, literal byte and written-out composite costs one); what comes after is dropped.
void splitFormat(std::string_view format, const std::string& amPmFormat, int depth, std::size_t& budget,
                 std::vector<Piece>& pieces) {
    auto addText = [&](std::string_view text) {
        if (pieces.empty() || pieces.back().conversion != 0)
            pieces.push_back({});
        pieces.back().text.append(text);
        budget -= std::min(budget, text.size());
    };
    std::size_t i = 0;
    while (i < format.size() && budget > 0) {
        if (format[i] != '%') {
            addText(format.substr(i, 1));
            ++i;
            continue;
        }
        ++i;
        char flag = 0;
        while (i < format.size() && std::string_view("-_0^#").find(format[i]) != std::string_view::npos)
            flag = format[i++];
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        if (i >= format.size()) {
            addText("%"); // a format that ends in a lone '%'
            break;
        }
        const char conversion = format[i++];
        std::string_view composite;
        switch (conversion) {
        case '%':
            addText("%");
            continue;
        case 'n':
            addText("\n");
            continue;
        case 't':
            addText("\t");
            continue;
        case 'D':
            composite = "%m/%d/%y";
            break;
        case 'F':
            composite = "%Y-%m-%d";
            break;
        case 'T':
            composite = "%H:%M:%S";
            break;
        case 'R':
            composite = "%H:%M";
            break;
        case 'r':
            composite = amPmFormat.empty() ? std::string_view("%I:%M:%S %p") : amPmFormat;
            break;
        default:
            pieces.push_back({conversion, flag, {}});
            --budget;
            continue;
        }
        // A locale whose %r format names %r again must not recurse for ever.
        --budget;
        if (depth < 3)
            splitFormat(composite, amPmFormat, depth + 1, budget, pieces);
    }
}

std::vector<Piece> splitFormat(std::string_view format, const std::string& amPmFormat) {
    std::vector<Piece> pieces;
    std::size_t budget = kMaxExpansion;
    splitFormat(format, amPmFormat, 0, budget, pieces);
    return pieces;
}

// Drops what the short-date pattern would read as a field letter (d, m, y in either case) or, when
// `dropSlash`, as the date separator.
std::string patternLiteral(const std::string& text, bool dropSlash) {
    std::string literal;
    for (char c : text) {
        if (std::string_view("dDmMyY").find(c) != std::string_view::npos || (dropSlash && c == '/'))
            continue;
        literal += c;
    }
    return literal;
}

void setUsDate(IntlSection& intl) {
    intl["sShortDate"] = "M/d/yy";
    intl["sDate"] = "/";
}

void setUsTime(IntlSection& intl) {
    intl["sTime"] = ":";
    intl["iTime"] = "0";
    intl["iTLZero"] = "0";
}

// The probes of the round trip: the longest and shortest texts the fields give, every digit count of the
// years a file date can have (1980 to 2107), and days and months that no other field order reads the same.
constexpr CalendarDate kProbeDates[] = {{1980, 1, 1}, {2001, 2, 3}, {2026, 12, 27}, {2107, 10, 31}};
constexpr TimeOfDay kProbeTimes[] = {{0, 0, 0}, {9, 5, 0}, {11, 59, 0}, {12, 0, 0}, {13, 7, 0}, {23, 59, 0}};

// True when every probe date, written with the settings' short date, fits the file date field whole and
// reads back as that date (a two-digit year as the same last two digits). A text cut mid-way may still read
// back ("2026年12月27" without its 日), but it is not the locale's date any more.
bool datesReadBack(const IntlSection& intl) {
    const DateTimeFormats formats(intl);
    return std::all_of(std::begin(kProbeDates), std::end(kProbeDates), [&](const CalendarDate& date) {
        const std::string text = formats.fileDateText(date, TextEncoding::Utf8);
        const std::optional<CalendarDate> read = formats.readDate(text, 0); // 0: two numbers never pass
        return text == formats.shortDateText(date) && read && read->month == date.month &&
               read->day == date.day && read->year % 100 == date.year % 100;
    });
}

// The same for the short time and the file time field.
bool timesReadBack(const IntlSection& intl) {
    const DateTimeFormats formats(intl);
    return std::all_of(std::begin(kProbeTimes), std::end(kProbeTimes), [&](const TimeOfDay& time) {
        const std::string text = formats.fileTimeText(time, TextEncoding::Utf8);
        return text == formats.shortTimeText(time) && formats.readTime(text) == time;
    });
}

// The locale's first date separator when it is one ASCII punctuation character, blanks around it aside
// (". " gives "."); otherwise "/".
std::string numericSeparator(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const auto punctuation = [](char c) {
        return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
               (c >= '{' && c <= '~');
    };
    if (text.size() == 1 && punctuation(text[0]))
        return std::string(text);
    return "/";
}

// Which field of a date a conversion writes.
enum class DateField { Day, Month, Year };

// A date field as the short-date pattern writes it: which field, and its pattern letters ("dd", "M", "yyyy").
struct FieldForm {
    DateField field;
    std::string letters;
};

// The field that a conversion writes, or nullopt for one that a short date does not show (weekday and the
// like). The century (%C) is the caller's: it counts only right before the year's last two digits.
std::optional<FieldForm> fieldForm(const Piece& piece) {
    const bool padded = piece.flag != '-' && piece.flag != '_';
    switch (piece.conversion) {
    case 'd':
        return FieldForm{DateField::Day, padded ? "dd" : "d"};
    case 'e':
        return FieldForm{DateField::Day, piece.flag == '0' ? "dd" : "d"};
    case 'm':
        return FieldForm{DateField::Month, padded ? "MM" : "M"};
    // The short date has no month names: the month is shown as a number instead.
    case 'b':
    case 'B':
    case 'h':
        return FieldForm{DateField::Month, "MM"};
    case 'y':
        return FieldForm{DateField::Year, "yy"};
    case 'Y':
        return FieldForm{DateField::Year, "yyyy"};
    default:
        return std::nullopt;
    }
}

// The fields of a D_FMT format, in pattern letters, and the literal texts before, between and after them.
struct DateLayout {
    std::vector<std::string> fields;
    std::vector<std::string> texts = std::vector<std::string>(1); // texts.size() == fields.size() + 1
    std::string day, month, year; // the first form of each field; empty while there is none

    // True when the format has a day, a month and a year.
    bool complete() const { return !day.empty() && !month.empty() && !year.empty(); }

    // The text between the first two fields.
    const std::string& firstSeparator() const { return texts[1]; }

    // Adds a field after the texts so far; the first of each kind gives its form.
    void addField(const FieldForm& form) {
        std::string& first = form.field == DateField::Day     ? day
                             : form.field == DateField::Month ? month
                                                              : year;
        if (first.empty())
            first = form.letters;
        fields.push_back(form.letters);
        texts.emplace_back();
    }
};

// The date fields and texts of a split D_FMT format.
DateLayout readDateLayout(const std::vector<Piece>& pieces) {
    DateLayout layout;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.conversion == 0) {
            layout.texts.back() += piece.text;
        } else if (piece.conversion == 'C') {
            // The century right before the year's last two digits is the whole year.
            if (i + 1 < pieces.size() && pieces[i + 1].conversion == 'y') {
                ++i;
                layout.addField({DateField::Year, "yyyy"});
            }
        } else if (const std::optional<FieldForm> form = fieldForm(piece)) {
            layout.addField(*form);
        }
    }
    return layout;
}

// True when the fields are parted by one and the same text, and that text is not empty.
bool hasOneSeparator(const DateLayout& layout) {
    const std::vector<std::string>& texts = layout.texts;
    for (std::size_t i = 2; i + 1 < texts.size(); ++i)
        if (texts[i] != texts[1])
            return false;
    return !texts[1].empty();
}

// The fields in the locale's order with its texts around them: "/" for the one separator where there is one
// (sDate then holds it), otherwise the texts between the fields as they are, less what would read as a field
// letter.
std::string patternAsWritten(const DateLayout& layout, bool oneSeparator) {
    std::string pattern = patternLiteral(layout.texts.front(), oneSeparator);
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (i > 0)
            pattern += oneSeparator ? std::string("/") : patternLiteral(layout.texts[i], false);
        pattern += layout.fields[i];
    }
    pattern += patternLiteral(layout.texts.back(), oneSeparator);
    return pattern;
}

// The fields alone, parted by "/", in the order that the reading takes from the first of them (d: day, month,
// year; M: month, day, year; y: year, month, day).
std::string fieldsAlone(const DateLayout& layout) {
    switch (layout.fields.front().front()) {
    case 'd':
        return layout.day + "/" + layout.month + "/" + layout.year;
    case 'M':
        return layout.month + "/" + layout.day + "/" + layout.year;
    default:
        return layout.year + "/" + layout.month + "/" + layout.day;
    }
}

// sShortDate and sDate from a D_FMT format.
void setDate(IntlSection& intl, const LocaleTimeFormats& formats) {
    const DateLayout layout = readDateLayout(splitFormat(formats.dateFormat, formats.timeFormatAmPm));
    if (!layout.complete()) {
        setUsDate(intl);
        return;
    }
    const bool oneSeparator = hasOneSeparator(layout);
    intl["sShortDate"] = patternAsWritten(layout, oneSeparator);
    intl["sDate"] = oneSeparator ? layout.firstSeparator() : std::string("/");
    if (datesReadBack(intl))
        return;

    // The locale's own pattern does not fit the file date field or cannot be read back (texts around or
    // between the fields, a blank as the separator, an order the reading does not know): the fields alone,
    // parted by one separator.
    intl["sShortDate"] = fieldsAlone(layout);
    intl["sDate"] = numericSeparator(layout.firstSeparator());
}

// True when the text that a time format writes right after the minutes belongs to no word of the minutes'
// own: nothing, blanks, or the separator again before the seconds. "%H時%M分%S秒" writes 分 there, which
// the short time (hour, separator, minutes) cannot write: its "20時14" would be the locale's time cut
// short (D201).
bool minutesEndWhole(const std::vector<Piece>& pieces, std::size_t minutes, const std::string& separator) {
    const std::size_t next = minutes + 1;
    if (next == pieces.size() || pieces[next].conversion != 0)
        return true;
    const std::string& text = pieces[next].text;
    const bool seconds = next + 1 < pieces.size() && pieces[next + 1].conversion == 'S';
    return text.find_first_not_of(' ') == std::string::npos || (seconds && text == separator);
}

// sTime, iTime and iTLZero from a T_FMT format. False when the short time so made would cut the locale's
// hours and minutes short (see minutesEndWhole).
bool setTime(IntlSection& intl, const LocaleTimeFormats& formats) {
    const std::vector<Piece> pieces = splitFormat(formats.timeFormat, formats.timeFormatAmPm);
    auto isHour = [](char c) { return c == 'H' || c == 'k' || c == 'I' || c == 'l'; };
    std::size_t hour = 0;
    while (hour < pieces.size() && !isHour(pieces[hour].conversion))
        ++hour;
    if (hour == pieces.size()) {
        setUsTime(intl);
        return true;
    }
    const Piece& piece = pieces[hour];
    const bool zeroByDefault = piece.conversion == 'H' || piece.conversion == 'I';
    const bool leadingZero = piece.flag == '0' || (zeroByDefault && piece.flag != '-' && piece.flag != '_');
    intl["iTime"] = (piece.conversion == 'H' || piece.conversion == 'k') ? "1" : "0";
    intl["iTLZero"] = leadingZero ? "1" : "0";

    // The separator is the text up to the minutes; without minutes after the hour, the usual colon.
    std::string separator;
    std::size_t i = hour + 1;
    for (; i < pieces.size() && pieces[i].conversion != 'M'; ++i)
        separator += pieces[i].text;
    if (i == pieces.size()) {
        intl["sTime"] = ":";
        return true;
    }
    intl["sTime"] = separator;
    return minutesEndWhole(pieces, i, separator);
}

// When the short time does not fit the file time field whole or cannot be read back (a designator that is
// cut or empty, a long separator), the colon replaces the separator, then the 24-hour clock the 12-hour
// one, then both. A separator that cuts the locale's hours and minutes short (`whole` false) is replaced
// from the start.
void fitTime(IntlSection& intl, bool whole) {
    const IntlSection asIs = intl;
    for (const auto& [separator, clock] :
         {std::pair<bool, bool>{false, false}, {true, false}, {false, true}, {true, true}}) {
        if (!separator && !whole)
            continue;
        intl = asIs;
        if (separator)
            intl["sTime"] = ":";
        if (clock)
            intl["iTime"] = "1";
        if (timesReadBack(intl))
            return;
    }
}

} // namespace

IntlSection UsIntlDefaults() {
    IntlSection intl;
    setUsDate(intl);
    setUsTime(intl);
    intl["s1159"] = "AM";
    intl["s2359"] = "PM";
    return intl;
}

IntlSection IntlFromTimeFormats(const LocaleTimeFormats& formats) {
    IntlSection intl;
    setDate(intl, formats);
    const bool whole = setTime(intl, formats);
    intl["s1159"] = formats.am;
    intl["s2359"] = formats.pm;
    fitTime(intl, whole);
    return intl;
}

} // namespace tambrix::platform::kit
