/*
 * Turns settings text into 16-bit numbers in two stages. One parser accepts or refuses the text
 * within 32 bits, then a shared range check narrows the result. The two readings differ only in
 * how they treat refused text.
 */
#include "app/SettingsNumber.h"

#include "base/RunTimeError.h"

#include <cstdint>
#include <limits>

namespace tambrix::app {

namespace {

// Settings numbers are held as 16-bit signed integers.
std::int16_t inSettingsRange(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw RangeError();
    return static_cast<std::int16_t>(value);
}

} // namespace

std::optional<long long> SettingsNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        ++at;
    }
    // Nothing left after blanks, sign and "$" means there are no digits, so "", "-" and "$" are
    // refused instead of reading as 0.
    if (at == text.size())
        return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // Stopping here keeps the next step, at most 2^32 * 16 + 15, well inside 64 bits however
        // long the text is.
        if (value > (1LL << 32))
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Hexadecimal text may give the bit pattern of a negative number ($FFFFFFFF is -1).
    if (base == 16 && value > std::numeric_limits<std::int32_t>::max() && value <= 0xFFFFFFFFLL)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

std::int16_t LenientSettingsNumber(const std::string& text) {
    // "abc" gives 0 and "40000" throws, yet "5000000000" also gives 0, because the parser has
    // already refused it as beyond 32 bits.
    return inSettingsRange(SettingsNumber(text).value_or(0));
}

std::int16_t StrictSettingsNumber(const std::string& text) {
    const auto value = SettingsNumber(text);
    if (!value)
        throw ConvertError::invalidInteger(text);
    return inSettingsRange(*value);
}

} // namespace tambrix::app
