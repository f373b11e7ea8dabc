#pragma once

#include <string>
#include <string_view>

namespace tambrix {

// Letter case of the 8-bit texts: only A to Z and a to z change. Every other byte, a Windows-1252 letter
// or a UTF-8 byte included, stays as it is, and no locale is consulted.

constexpr char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with A to Z changed to a to z.
inline std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

// The text with a to z changed to A to Z.
inline std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

} // namespace tambrix
