/*
 * Orders profile keys by their lower-case form, so that "iTime" and "ITIME" find the same map
 * entry.
 */
#include "platform/IntlSection.h"

#include "base/AsciiCase.h"

#include <algorithm>

namespace tambrix::platform {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

} // namespace tambrix::platform
