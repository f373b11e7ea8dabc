/*
 * Writes dates and times by the international settings and reads such texts back. The constructor
 * copies the settings into members and derives the order of the date fields from the pattern; the
 * const methods afterwards only read them. Writing walks the pattern letter by letter, while
 * reading moves a Scanner over the text, collects plain numbers and leaves the final range check
 * to IsValidDate or IsValidTime. The reader relies on the order and the separators, not on the
 * pattern's digit counts, so it accepts "4/7/26" as well as "04/07/2026".
 */
#include "formats/DateTimeFormats.h"

#include "base/AsciiCase.h"
#include "base/Collation.h"

#include <cstdio>
#include <vector>

namespace tambrix {

namespace {

// The fallback replaces only a missing key; a key that is present with an empty value keeps it.
std::string valueOr(const platform::IntlSection& intl, const char* key, const char* fallback) {
    const auto found = intl.find(key);
    return found == intl.end() ? std::string(fallback) : found->second;
}

// Pads to at least two digits and cuts nothing: 5 gives "05", 123 stays "123".
std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// A cursor over a text being read back.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    void skipBlanks() {
        while (m_at < m_text.size() && m_text[m_at] == ' ')
            ++m_at;
    }
    // Reads an unsigned number after optional blanks; nullopt when no digit is there or the value
    // passes 99999.
    std::optional<int> number() {
        skipBlanks();
        const std::size_t start = m_at;
        long value = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            value = value * 10 + (m_text[m_at] - '0');
            // Testing after each digit keeps the next multiplication far from overflow, however
            // many digits follow.
            if (value > 99999)
                return std::nullopt;
            ++m_at;
        }
        if (m_at == start)
            return std::nullopt;
        return static_cast<int>(value);
    }
    // Takes `word` when the text continues with it (letter case ignored); an empty word is never taken.
    bool take(std::string_view word) {
        // Blanks stay consumed even when the word does not match, so a caller that goes on after a
        // failure rewinds to a saved position.
        skipBlanks();
        // The length test comes before substr and the comparison, so a word longer than the rest
        // of the text simply does not match.
        if (word.empty() || m_text.size() - m_at < word.size() ||
            !NamesEqualIgnoringCase(m_text.substr(m_at, word.size()), word))
            return false;
        m_at += word.size();
        return true;
    }
    bool atEnd() {
        skipBlanks();
        return m_at == m_text.size();
    }
    std::size_t position() const { return m_at; }
    void rewind(std::size_t at) { m_at = at; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

int ProfileNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long value = 0;
    // The bound stops the loop once six significant digits are read, so the value cannot overflow:
    // "1234567" gives 123456.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000; ++at)
        value = value * 10 + (text[at] - '0');
    return static_cast<int>(negative ? -value : value);
}

// The members are filled first because the body scans m_shortDate for its first d, m or y in
// either case. "dd.MM.yyyy" gives DayMonthYear; a pattern without such a letter keeps the default
// MonthDayYear.
DateTimeFormats::DateTimeFormats(const platform::IntlSection& intl)
    : m_shortDate(valueOr(intl, "sShortDate", "m/d/yy")), m_dateSeparator(valueOr(intl, "sDate", "/")),
      m_timeSeparator(valueOr(intl, "sTime", ":")),
      m_twentyFourHours(ProfileNumber(valueOr(intl, "iTime", "0")) != 0),
      m_leadingZero(ProfileNumber(valueOr(intl, "iTLZero", "0")) != 0),
      m_morning(valueOr(intl, "s1159", "am")), m_afternoon(valueOr(intl, "s2359", "pm")) {
    for (char c : m_shortDate) {
        const char letter = LowerAscii(c);
        if (letter == 'm' || letter == 'd' || letter == 'y') {
            m_order = letter == 'm'   ? Order::MonthDayYear
                      : letter == 'd' ? Order::DayMonthYear
                                      : Order::YearMonthDay;
            break;
        }
    }
}

std::string DateTimeFormats::shortDateText(const CalendarDate& date) const {
    std::string out;
    for (std::size_t at = 0; at < m_shortDate.size();) {
        const char letter = LowerAscii(m_shortDate[at]);
        if (letter != 'd' && letter != 'm' && letter != 'y') {
            // Only the slash stands for the separator setting; a dot or hyphen in the pattern is
            // written literally, whatever sDate holds.
            if (m_shortDate[at] == '/')
                out += m_dateSeparator;
            else
                out.push_back(m_shortDate[at]);
            ++at;
            continue;
        }
        std::size_t run = 0;
        while (at + run < m_shortDate.size() && LowerAscii(m_shortDate[at + run]) == letter)
            ++run;
        at += run;
        // A long run is used up in pieces: "ddd" on day 7 gives "07" and then "7", and "yyyyy" in
        // 2026 gives "2026" and then "26".
        while (run > 0) {
            if (letter == 'y') {
                const std::size_t used = run >= 3 ? std::min<std::size_t>(run, 4) : run;
                out += used >= 3 ? std::to_string(date.year) : twoDigits(date.year % 100);
                run -= used;
            } else {
                const int value = letter == 'd' ? date.day : date.month;
                const std::size_t used = std::min<std::size_t>(run, 2);
                out += used == 2 ? twoDigits(value) : std::to_string(value);
                run -= used;
            }
        }
    }
    return out;
}

std::string DateTimeFormats::hourText(int hour) const {
    // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
    const int shown = m_twentyFourHours ? hour : (hour % 12 == 0 ? 12 : hour % 12);
    return m_leadingZero ? twoDigits(shown) : std::to_string(shown);
}

std::string DateTimeFormats::fileDateText(const CalendarDate& date, TextEncoding encoding) const {
    return CutText(shortDateText(date), FileDateFieldLength, encoding);
}

// "10:20 pm" fills the eight places exactly; a longer designator loses its end here.
std::string DateTimeFormats::fileTimeText(const TimeOfDay& time, TextEncoding encoding) const {
    return CutText(shortTimeText(time), FileTimeFieldLength, encoding);
}

std::string DateTimeFormats::shortTimeText(const TimeOfDay& time) const {
    std::string out = hourText(time.hour) + m_timeSeparator + twoDigits(time.minute);
    if (!m_twentyFourHours)
        out += " " + (time.hour < 12 ? m_morning : m_afternoon);
    return out;
}

std::string DateTimeFormats::longTimeText(const TimeOfDay& time) const {
    std::string out = hourText(time.hour) + m_timeSeparator + twoDigits(time.minute) + m_timeSeparator +
                      twoDigits(time.second);
    if (!m_twentyFourHours)
        out += " " + (time.hour < 12 ? m_morning : m_afternoon);
    return out;
}

// Collects two or three numbers first and gives them their meaning only afterwards, since the
// order depends on how many there are.
std::optional<CalendarDate> DateTimeFormats::readDate(std::string_view text, int currentYear) const {
    Scanner scan(text);
    std::vector<int> numbers;
    const auto first = scan.number();
    if (!first)
        return std::nullopt;
    numbers.push_back(*first);
    for (int part = 1; part < 3; ++part) {
        const std::size_t before = scan.position();
        if (!scan.take(m_dateSeparator)) {
            // The failed take may have moved past blanks; the loop ends here and the check for the
            // end of the text decides whether what remains is acceptable.
            scan.rewind(before);
            break;
        }
        const auto next = scan.number();
        // A separator must be followed by a number, so "4/27/" is refused rather than read as a
        // date without a year.
        if (!next)
            return std::nullopt;
        numbers.push_back(*next);
    }
    // A fourth part or any other trailing text leaves the scanner short of the end and fails here.
    if (numbers.size() < 2 || !scan.atEnd())
        return std::nullopt;

    CalendarDate date;
    // Without a year, only DayMonthYear puts the day first; the year-first order leaves month and
    // day, the same as MonthDayYear.
    if (numbers.size() == 2) {
        date.year = currentYear;
        if (m_order == Order::DayMonthYear) {
            date.day = numbers[0];
            date.month = numbers[1];
        } else {
            date.month = numbers[0];
            date.day = numbers[1];
        }
    } else {
        switch (m_order) {
        case Order::MonthDayYear:
            date = {numbers[2], numbers[0], numbers[1]};
            break;
        case Order::DayMonthYear:
            date = {numbers[2], numbers[1], numbers[0]};
            break;
        case Order::YearMonthDay:
            date = {numbers[0], numbers[1], numbers[2]};
            break;
        }
        // Applies only to a year read from the text, so 26 becomes 1926; currentYear is taken as
        // passed.
        if (date.year < 100)
            date.year += 1900;
    }
    if (!IsValidDate(date))
        return std::nullopt;
    return date;
}

// Reads hour and minute, then optional seconds, then an optional designator, going back to a saved
// position whenever an optional part is absent.
std::optional<TimeOfDay> DateTimeFormats::readTime(std::string_view text) const {
    Scanner scan(text);
    TimeOfDay time;
    const auto hour = scan.number();
    if (!hour || !scan.take(m_timeSeparator))
        return std::nullopt;
    const auto minute = scan.number();
    if (!minute)
        return std::nullopt;
    time.hour = *hour;
    time.minute = *minute;
    const std::size_t beforeSeconds = scan.position();
    if (scan.take(m_timeSeparator)) {
        const auto second = scan.number();
        if (!second)
            return std::nullopt;
        time.second = *second;
    } else {
        scan.rewind(beforeSeconds);
    }

    // A designator is taken only when nothing but blanks follows it.
    enum class Half { None, Morning, Afternoon };
    Half half = Half::None;
    const std::size_t beforeDesignator = scan.position();
    // The words of the settings are tried before the fixed AM and PM, and the first one that ends
    // the text wins.
    const std::pair<std::string_view, Half> designators[] = {{m_morning, Half::Morning},
                                                             {m_afternoon, Half::Afternoon},
                                                             {"AM", Half::Morning},
                                                             {"PM", Half::Afternoon}};
    for (const auto& [word, meaning] : designators) {
        scan.rewind(beforeDesignator);
        // Requiring the end lets a shorter word fail: with the morning string "a", the text "10:20
        // am" matches "a" but leaves "m", so the loop goes on to "AM".
        if (scan.take(word) && scan.atEnd()) {
            half = meaning;
            break;
        }
    }
    // Without a designator the hour is taken as a 24-hour value, even when the settings ask for a
    // 12-hour clock.
    if (half == Half::None) {
        scan.rewind(beforeDesignator);
        if (!scan.atEnd())
            return std::nullopt;
    } else {
        if (time.hour < 1 || time.hour > 12)
            return std::nullopt;
        // Twelve becomes 0 before the afternoon is added: "12:30 am" is 0:30, "12:30 pm" is 12:30
        // and "3:05 pm" is 15:05.
        if (time.hour == 12)
            time.hour = 0;
        if (half == Half::Afternoon)
            time.hour += 12;
    }
    // Minutes, seconds and an hour without a designator have had no range check until here.
    if (!IsValidTime(time))
        return std::nullopt;
    return time;
}

} // namespace tambrix
