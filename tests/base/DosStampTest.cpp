#include "base/DosStamp.h"

#include "base/RunTimeError.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

// The date takes the high 16 bits and the time the low 16: years since 1980, month and day, then
// hour, minute and seconds halved. For 10 March 1992 the date half is 12 * 512 + 3 * 32 + 10 =
// 6250. Nothing is masked, so a field too large for its bits would spill into its neighbour, and a
// year before 1980 would wrap around.
std::uint32_t packed(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                     unsigned halfSeconds) {
    return ((((year - 1980) << 9) | (month << 5) | day) << 16) | (hour << 11) | (minute << 5) | halfSeconds;
}

TEST(DecodeDosStamp, DecodesValidStamps) {
    const FileDateTime when = DecodeDosStamp(packed(1992, 3, 10, 3, 10, 29));
    EXPECT_EQ(when.date, (CalendarDate{1992, 3, 10}));
    // Seconds are stored in steps of two, so 29 comes back as 58.
    EXPECT_EQ(when.time, (TimeOfDay{3, 10, 58}));
    // 2107 is 1980 + 127, the last year that fits the seven bits of the year.
    EXPECT_EQ(DecodeDosStamp(packed(2107, 12, 31, 23, 59, 29)).date, (CalendarDate{2107, 12, 31}));
    EXPECT_EQ(DecodeDosStamp(EncodeDosStamp({2004, 2, 29}, {12, 30, 0})).date, (CalendarDate{2004, 2, 29}));
}

TEST(DosStampRange, EndsAreTheFirstAndLastMomentsADosStampHolds) {
    EXPECT_EQ(kFirstDosStamp, EncodeDosStamp({1980, 1, 1}, {0, 0, 0}));
    EXPECT_EQ(kLastDosStamp, EncodeDosStamp({2107, 12, 31}, {23, 59, 59}));
}

// Every bad field still fits its own bits: month 13 in four, hour 24 in five, minute 60 in six.
// The error therefore comes from the value itself and not from a spill into another field.
TEST(DecodeDosStamp, RejectsImpossibleDatesBeforeTimes) {
    const std::string dateError = "Ungültiges Argument für Datumskodierung";
    const std::string timeError = "Ungültiges Argument für Zeitkodierung";
    const struct {
        std::uint32_t stamp;
        const std::string& error;
    } cases[] = {
        {0, dateError}, // date 0: no month, no day
        {packed(1992, 13, 1, 0, 0, 0), dateError},
        {packed(1992, 2, 30, 0, 0, 0), dateError},
        {packed(1993, 2, 29, 0, 0, 0), dateError},
        {packed(1992, 0, 1, 24, 0, 0), dateError}, // the date is tested first
        {packed(1992, 1, 1, 24, 0, 0), timeError},
        {packed(1992, 1, 1, 0, 60, 0), timeError},
        {packed(1992, 1, 1, 0, 0, 30), timeError}, // 60 seconds
        {packed(1992, 1, 1, 0, 0, 31), timeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stamp " << std::hex << c.stamp);
        try {
            DecodeDosStamp(c.stamp);
            ADD_FAILURE() << "no error";
        } catch (const EncodeError& error) {
            EXPECT_EQ(error.text(), c.error);
        }
    }
}

} // namespace
} // namespace tambrix
