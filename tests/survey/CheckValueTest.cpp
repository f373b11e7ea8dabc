/*
 * Compares check values, day counts and second counts with fixed texts, so a change of digits,
 * padding or sign shows as a failed string comparison.
 */
#include "survey/CheckValue.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

TEST(CheckValue, KnownTextsGiveTheirFourDigitValues) {
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"", "0000"},
        {"a", "9AC0"},
        {"abc", "60D7"},
        {std::string("abc\0def", 7), "60D7"}, // the text ends at its first zero byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text of length " + std::to_string(c.text.size()));
        EXPECT_EQ(CheckValueText(CheckValue(c.text)), c.shown) << "text of length " << c.text.size();
    }
}

// Bit 5 turns 'a' into 'A' and bit 7 gives 0xE1, so a value that ignored letter case or the top
// bit would fail.
TEST(CheckValue, OneCharacterDependsOnEveryBit) {
    const std::uint16_t base = CheckValue("a");
    for (int bit = 0; bit < 8; ++bit) {
        const char flipped = static_cast<char>('a' ^ (1 << bit));
        EXPECT_NE(CheckValue(std::string(1, flipped)), base) << "bit " << bit;
    }
}

TEST(CheckValue, SmallValuesKeepLeadingZeros) {
    EXPECT_EQ(CheckValueText(0x0ABC), "0ABC");
    EXPECT_EQ(CheckValueText(0x0001), "0001");
}

// Day 0 is 30 December 1899, so 1 January 1900 is day 2 and the day before day 0 is -1. Five is
// the least width: 2958465 keeps its seven digits.
TEST(DateSerialText, CountsDaysFrom30December1899RightAlignedInFive) {
    const struct {
        CalendarDate date;
        const char* text;
    } cases[] = {
        {{1995, 3, 1}, "34759"},     {{1900, 1, 1}, "    2"}, {{1899, 12, 30}, "    0"},
        {{1899, 12, 29}, "   -1"},   {{1905, 3, 1}, " 1887"}, {{1980, 1, 1}, "29221"},
        {{9999, 12, 31}, "2958465"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                     std::to_string(c.date.day));
        EXPECT_EQ(DateSerialText(c.date), c.text) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
}

// 10:20:00 is 10 * 3600 + 20 * 60 = 37200; no padding is added, so midnight is a bare 0.
TEST(SecondsText, CountsSecondsSinceMidnight) {
    EXPECT_EQ(SecondsText({10, 20, 0}), "37200");
    EXPECT_EQ(SecondsText({0, 0, 0}), "0");
    EXPECT_EQ(SecondsText({23, 59, 59}), "86399");
}

} // namespace
} // namespace tambrix
