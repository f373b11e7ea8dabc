#pragma once

#include "base/AsciiCase.h"

#include <algorithm>
#include <map>
#include <string>

namespace tambrix::platform {

// The international settings as a Windows profile's [intl] section holds them: key to value, as text.
// Keys compare without letter case, as profile keys do.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
    }
};
using IntlSection = std::map<std::string, std::string, CaseInsensitiveLess>;

} // namespace tambrix::platform
