#pragma once

#include <string>
#include <string_view>

namespace tambrix {

// The shape of a date or time text, which tells the format it was written in from another: each run of
// digits becomes 'n' (one or two digits) or 'N' (more), each run of letters or of bytes beyond ASCII (a
// designator, a month's name, 年) 'a', each run of blanks one blank, every other character stays; blanks at
// either end are dropped. "4/27/26" and "12/1/26" are "n/n/n", "27.04.2026" is "n.n.N", "10:20 PM" "n:n a".
std::string TextShape(std::string_view text);

// True when the two texts differ but hold the same numbers in another order ("27/04/2026" and
// "04/27/2026"): the same date written in another order of its fields.
bool NumbersReordered(std::string_view a, std::string_view b);

} // namespace tambrix
