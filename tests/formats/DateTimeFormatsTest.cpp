/*
 * Checks DateTimeFormats in both directions: a date or time goes out as text by the keys of an
 * IntlSection, and text comes back as a CalendarDate or TimeOfDay. Keys left out of the section
 * take defaults, so a test sets just the keys it is about. Text that doesn't fit gives an empty
 * optional instead of a nearest guess. The reader of dates is handed the current year, which keeps
 * the results independent of the clock.
 */
#include "formats/DateTimeFormats.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using platform::IntlSection;

TEST(ShortDateText, FollowsThePatternLettersAndSeparator) {
    // Day and month have one digit and differ, and the year ends in 05, so a lost leading zero or
    // a swapped order shows in the text. With "ddd" the day comes out as "01" and then "1".
    const CalendarDate date{2005, 3, 1};
    const struct {
        IntlSection intl;
        const char* text;
    } cases[] = {
        {{}, "3/1/05"}, // the defaults: m/d/yy with "/"
        {{{"sShortDate", "dd.MM.yy"}, {"sDate", "."}}, "01.03.05"},
        {{{"sShortDate", "dd/MM/yyyy"}, {"sDate", "."}}, "01.03.2005"}, // "/" stands for the separator
        {{{"sShortDate", "yyyy-MM-dd"}, {"sDate", "."}}, "2005-03-01"}, // other characters as they stand
        {{{"sShortDate", "D/M/YY"}}, "1/3/05"},                         // letters in either case
        {{{"sShortDate", "ddd"}}, "011"},                               // longer runs repeat the forms
        {{{"sShortDate", "y"}}, "05"},
        {{{"sShortDate", "yyy"}}, "2005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateTimeFormats(c.intl).shortDateText(date), c.text);
    }
}

TEST(ShortTimeText, TwelveAndTwentyFourHourClocks) {
    // With no keys the hour is on the twelve-hour clock without a leading zero: 0 and 12 both
    // print as 12, and 23 prints as 11.
    const DateTimeFormats twelve{IntlSection{}};
    EXPECT_EQ(twelve.shortTimeText({0, 5, 0}), "12:05 am");
    EXPECT_EQ(twelve.shortTimeText({12, 30, 0}), "12:30 pm");
    // The 58 seconds are dropped, not rounded up to the next minute.
    EXPECT_EQ(twelve.shortTimeText({23, 59, 58}), "11:59 pm");
    // iTLZero pads the hour alone; minutes have two digits either way, as "0.05" below shows.
    const DateTimeFormats leadingZero{IntlSection{{"iTLZero", "1"}, {"s1159", "AM"}, {"s2359", "PM"}}};
    EXPECT_EQ(leadingZero.shortTimeText({9, 5, 0}), "09:05 AM");
    const DateTimeFormats german{IntlSection{{"iTime", "1"}, {"iTLZero", "0"}, {"sTime", "."}}};
    EXPECT_EQ(german.shortTimeText({0, 5, 0}), "0.05");
    EXPECT_EQ(german.shortTimeText({13, 0, 0}), "13.00");
    EXPECT_EQ(german.longTimeText({13, 0, 7}), "13.00.07");
}

TEST(ReadDate, ReadsBackInThePatternsOrder) {
    const DateTimeFormats german{IntlSection{{"sShortDate", "dd.MM.yy"}, {"sDate", "."}}};
    const DateTimeFormats us{IntlSection{}};
    // Pattern and separator differ on purpose: the pattern gives the order year, month, day, while
    // the text is split at "-".
    const DateTimeFormats iso{IntlSection{{"sShortDate", "yyyy/MM/dd"}, {"sDate", "-"}}};
    const struct {
        const DateTimeFormats& formats;
        const char* text;
        std::optional<CalendarDate> date;
    } cases[] = {
        {german, "01.03.05", CalendarDate{1905, 3, 1}}, // a two-digit year is read in the 1900s
        {german, " 1 . 3 . 1995 ", CalendarDate{1995, 3, 1}},
        {german, "29.02.04", CalendarDate{1904, 2, 29}},
        {german, "29.02.00", std::nullopt},        // 29 February 1900 does not exist
        {german, "1.3", CalendarDate{2026, 3, 1}}, // two numbers take the current year
        {german, "01.13.05", std::nullopt},
        {german, "01/03/05", std::nullopt}, // read with the separator, not the pattern's "/"
        {german, "01.03.05x", std::nullopt},
        {german, "", std::nullopt},
        {german, "???", std::nullopt},
        {us, "3/1/95", CalendarDate{1995, 3, 1}},
        {iso, "1995-03-01", CalendarDate{1995, 3, 1}},
        {iso, "10000-01-01", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 2026 shows up in the "1.3" row alone; a two-digit year such as 05 gives 1905
        // whatever year is passed.
        EXPECT_EQ(c.formats.readDate(c.text, 2026), c.date);
    }
}

TEST(ReadTime, ReadsBackHoursMinutesAndDesignators) {
    const DateTimeFormats twelve{IntlSection{{"s1159", "vorm"}, {"s2359", "nachm"}}};
    const struct {
        const char* text;
        std::optional<TimeOfDay> time;
    } cases[] = {
        {"12:05 vorm", TimeOfDay{0, 5, 0}},
        {"12:30 nachm", TimeOfDay{12, 30, 0}},
        {"1:30 NACHM", TimeOfDay{13, 30, 0}},
        {"1:30 pm", TimeOfDay{13, 30, 0}}, // AM and PM are always understood
        {"1:30:15", TimeOfDay{1, 30, 15}},
        {"23:59", TimeOfDay{23, 59, 0}},
        {" 7 : 05  ", TimeOfDay{7, 5, 0}},
        {"13:00 pm", std::nullopt}, // with a designator the hour is 1 to 12
        {"0:00 am", std::nullopt},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"12:05 vo", std::nullopt}, // a designator cut short no longer reads back
        {"12", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // These formats use the twelve-hour clock, yet a time without a designator is read on the
        // 24-hour clock, so "23:59" is accepted. With one, 12 vorm becomes hour 0 and 1 nachm
        // becomes 13.
        EXPECT_EQ(twelve.readTime(c.text), c.time);
    }
}

TEST(ReadTime, EmptyDesignatorsAreNoDesignators) {
    // A key that is present but empty replaces the default "am" or "pm". The space before the
    // designator is still written, and 0:05 reads back as 12:05 because nothing marks the half of
    // the day.
    const DateTimeFormats formats{IntlSection{{"s1159", ""}, {"s2359", ""}}};
    EXPECT_EQ(formats.shortTimeText({0, 5, 0}), "12:05 ");
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(formats.readTime("12:05 "), (TimeOfDay{12, 5, 0}));
    EXPECT_EQ(formats.readTime("13:05"), (TimeOfDay{13, 5, 0}));
}

TEST(ProfileNumber, ReadsLeadingDigits) {
    // Leading blanks and a sign are accepted and reading stops at the first other character, so a
    // result of 0 can also mean that there were no digits.
    EXPECT_EQ(ProfileNumber("1"), 1);
    EXPECT_EQ(ProfileNumber(" 12x"), 12);
    EXPECT_EQ(ProfileNumber("x"), 0);
    EXPECT_EQ(ProfileNumber("-1"), -1);
}

} // namespace
} // namespace tambrix
