/*
 * Reduces a date or time text to a pattern of its character runs, and detects two texts that hold
 * the same numbers in a different order. Both functions scan bytes from left to right, jump from
 * the end of one run to the start of the next and share the digit test. They keep no state.
 */
#include "compare/TextShape.h"

#include <algorithm>
#include <vector>

namespace tambrix {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The cast matters where char is signed: there a byte from 0x80 up is negative and would fail the
// comparison.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

// The numbers of the text as their digits without leading zeros, in order.
std::vector<std::string> numbersOf(std::string_view text) {
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < text.size();) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        std::string_view digits = text.substr(i, end - i);
        // The last digit stays, so "00" becomes "0" rather than an empty string, and "04" equals
        // "4".
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        numbers.emplace_back(digits);
        i = end;
    }
    return numbers;
}

} // namespace

std::string TextShape(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string shape;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        if (isDigit(text[i])) {
            while (end < text.size() && isDigit(text[end]))
                ++end;
            shape.push_back(end - i > 2 ? 'N' : 'n');
        } else if (isLetter(text[i])) {
            while (end < text.size() && isLetter(text[end]))
                ++end;
            shape.push_back('a');
        } else if (text[i] == ' ') {
            while (end < text.size() && text[end] == ' ')
                ++end;
            shape.push_back(' ');
        } else {
            shape.push_back(text[i]);
        }
        i = end;
    }
    return shape;
}

bool NumbersReordered(std::string_view a, std::string_view b) {
    std::vector<std::string> x = numbersOf(a), y = numbersOf(b);
    // Equal lists also cover texts that differ only in separators or leading zeros, such as
    // "04/05/2026" and "4.5.2026".
    if (x.size() < 2 || x == y)
        return false;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

} // namespace tambrix
