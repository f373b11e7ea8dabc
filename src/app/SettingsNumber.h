#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tambrix::app {

// A settings text read as a whole number: optional leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits (either letter case), nothing after, within 32 bits signed ("$FFFFFFFF"
// is the bit pattern of -1). nullopt otherwise (also when empty).
std::optional<long long> SettingsNumber(const std::string& text);

// The lenient reading: a text that is no whole number counts as 0. Throws RangeError for a whole number
// outside -32768 to 32767.
std::int16_t LenientSettingsNumber(const std::string& text);

// The strict reading: throws ConvertError ("'%s' ist kein gültiger Integerwert" with the text) for a text
// that is no whole number, RangeError for a whole number outside -32768 to 32767.
std::int16_t StrictSettingsNumber(const std::string& text);

} // namespace tambrix::app
