/*
 * Computes the 16-bit fingerprint of a text and formats it, dates and times as text.
 */
#include "survey/CheckValue.h"

#include <cstdio>

namespace tambrix {

std::uint16_t CheckValue(std::string_view text) {
    std::uint16_t r = 0;
    for (char c : text) {
        if (c == '\0')
            break;
        const auto byte = static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned x = (r & 1u) ^ ((byte >> bit) & 1u);
            r = static_cast<std::uint16_t>((r >> 1) | (x << 15));
            // The second test sees bit 13 as the first has left it, so their order matters: from
            // 0, a one bit gives 8000, then A000, then A001.
            if (r & 0x8000u)
                r ^= 0x2000u;
            if (r & 0x2000u)
                r ^= 0x0001u;
        }
    }
    return r;
}

std::string CheckValueText(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

std::string DateSerialText(const CalendarDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%5lld", static_cast<long long>(DaySerial(date)));
    return text;
}

std::string SecondsText(const TimeOfDay& time) {
    // 13:01:05 gives 46800 + 60 + 5 = 46865.
    return std::to_string(time.hour * 3600 + time.minute * 60 + time.second);
}

} // namespace tambrix
