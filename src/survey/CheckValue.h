#pragma once

#include "base/CalendarDate.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tambrix {

// The 16-bit fingerprint of a text (up to its first zero byte), over each byte's bits from the least
// significant up. Installations compare these values, so the algorithm never changes.
std::uint16_t CheckValue(std::string_view text);

// The value as four upper-case hexadecimal digits ("9AC0").
std::string CheckValueText(std::uint16_t value);

// Days from 30 December 1899 to the date, right-aligned in five characters (wider when needed).
std::string DateSerialText(const CalendarDate& date);

// Seconds since midnight, in decimal.
std::string SecondsText(const TimeOfDay& time);

} // namespace tambrix
