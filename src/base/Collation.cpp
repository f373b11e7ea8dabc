/*
 * Compares names byte by byte; both functions fold case through the same helper, so they agree on
 * which names are equal.
 */
#include "base/Collation.h"

#include "base/AsciiCase.h"

#include <algorithm>

namespace tambrix {

namespace {

// Unsigned, because bytes from 0x80 up would compare as negative where char is signed.
unsigned char lowered(char c) {
    return static_cast<unsigned char>(LowerAscii(c));
}

int characterClass(unsigned char byte) {
    if (byte >= '0' && byte <= '9')
        return 1;
    if (byte >= 'a' && byte <= 'z')
        return 2;
    return 0;
}

} // namespace

int CollateNames(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = lowered(a[i]);
        const unsigned char y = lowered(b[i]);
        if (x == y)
            continue;
        // Class outranks value: '_' (0x5F) sorts before '1' (0x31), although its byte is larger.
        const int classX = characterClass(x);
        const int classY = characterClass(y);
        if (classX != classY)
            return classX < classY ? -1 : 1;
        return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowered(x) == lowered(y); });
}

} // namespace tambrix
