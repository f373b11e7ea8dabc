/*
 * Orders strings character by character with only ASCII A to Z folded to lower case, so "Key" and
 * "KEY" count as equal in any locale.
 */
#include "survey/platform/IntlSection.h"

#include <algorithm>

namespace tambrix::platform {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

} // namespace tambrix::platform
