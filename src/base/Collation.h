#pragma once

#include <string_view>

namespace tambrix {

// The order of module names in the result: letter case is ignored (A to Z taken as a to z); at the first
// differing byte, one that is neither an ASCII digit nor an ASCII letter sorts before digits, digits before
// letters, and bytes of one class by their value; a name that is a prefix of the other sorts first.
// Negative, zero or positive, like strcmp.
int CollateNames(std::string_view a, std::string_view b);

// True when the two names are equal under that order (same length and bytes, letter case aside).
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace tambrix
