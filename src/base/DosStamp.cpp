/*
 * Converts by shifts and masks; decoding validates both halves, while encoding needs parts in
 * range, as a larger one would spill into neighbouring bits.
 */
#include "base/DosStamp.h"

#include "base/RunTimeError.h"

namespace tambrix {

FileDateTime DecodeDosStamp(std::uint32_t stamp) {
    const std::uint32_t date = stamp >> 16;
    const std::uint32_t time = stamp & 0xFFFF;
    FileDateTime result;
    // A date half of 0x5A21 gives 45 + 1980 = 2025, month 1, day 1.
    result.date = {static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 0x0F),
                   static_cast<int>(date & 0x1F)};
    if (!IsValidDate(result.date))
        throw EncodeError::date();
    // Five bits reach 31, so stored seconds of 30 and 31 become 60 and 62 and fail the check
    // below.
    result.time = {static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 0x3F),
                   static_cast<int>((time & 0x1F) * 2)};
    if (!IsValidTime(result.time))
        throw EncodeError::time();
    return result;
}

std::uint32_t EncodeDosStamp(const CalendarDate& date, const TimeOfDay& time) {
    const auto packedDate =
        static_cast<std::uint32_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
    const auto packedTime =
        static_cast<std::uint32_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
    return (packedDate << 16) | packedTime;
}

} // namespace tambrix
