#include "app/StartupLanguage.h"

#include "survey/RunTimeError.h"
#include "survey/platform/ProfileFile.h"

#include <cstdint>
#include <limits>

namespace tambrix::app {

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

int StartupLanguage(const std::string& profileDirectory) {
    const std::string text =
        platform::ReadProfileString(profileDirectory + "/TAMBRIX.INI", "Init", "Language", "2");
    const long long value = SettingsNumber(text).value_or(0);
    if (value < -32768 || value > 32767)
        throw RangeError();
    return value == 2 ? 2 : 1;
}

} // namespace tambrix::app
