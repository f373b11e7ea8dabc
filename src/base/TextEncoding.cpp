/*
 * Converts between Windows-1252 and UTF-8 and cuts or escapes texts without splitting a character.
 * One table serves both directions: indexed by byte on the way to UTF-8, searched by character on
 * the way back. Validation, conversion to Windows-1252 and terminal output share one decoder, so
 * they agree on which bytes are invalid. The functions keep no state between calls.
 */
#include "base/TextEncoding.h"

#include <array>
#include <cstdint>

namespace tambrix {

namespace {

// Characters of the bytes 0x80 to 0x9F in Windows-1252; the unassigned ones keep their own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode number, so only that range needs the
// table: 0x80 gives U+20AC, 0xE4 stays U+00E4.
char32_t charOf1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

// The lead byte takes the top bits and each further byte six more: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 character at `at`; returns its length, 0 when the bytes there are no valid character.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& c) {
    // Callers must test the returned length before using c, which may hold a partial value after a
    // failure. The index must lie inside the text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        length = 4;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is invalid; this also keeps the loop below within
    // bounds.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The smallest character that needs each length, indexed by length. C0 80 decodes to 0, which
    // is below 0x80, so this overlong form is refused.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        // ASCII bytes are stepped over without calling the decoder.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = decodeUtf8(text, at, c);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ToUtf8(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return std::string(text);
    std::string out;
    // Only a starting size: a byte can grow to as many as three, and the string then grows by
    // itself.
    out.reserve(text.size() + text.size() / 4);
    for (char byte : text)
        appendUtf8(out, charOf1252(static_cast<unsigned char>(byte)));
    return out;
}

namespace {

// Converts UTF-8 to Windows-1252, calling `onFailure` for a character without a byte (or an invalid
// byte); stops when it returns false.
template <typename OnFailure>
bool toWindows1252(std::string_view utf8, std::string& out, OnFailure onFailure) {
    // Enough for the whole result, as each character or invalid byte adds at most one byte.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        std::size_t length = decodeUtf8(utf8, at, c);
        if (length == 0) {
            // Skips just the one bad byte, so decoding resumes at the next. U+FFFD is not in the
            // table and therefore ends in onFailure.
            length = 1;
            c = 0xFFFD;
        }
        at += length;
        // U+0080 to U+009F must go through the table instead: U+0081 is found there and gives
        // 0x81, but U+0080 is not, because byte 0x80 means U+20AC.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        std::size_t found = 0;
        while (found < kHighControls.size() && kHighControls[found] != c)
            ++found;
        if (found < kHighControls.size())
            out.push_back(static_cast<char>(0x80 + found));
        else if (!onFailure(out))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> FromUtf8Strict(std::string_view utf8, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return std::string(utf8);
    std::string out;
    // The first failure stops the conversion, and the partly filled text is dropped.
    if (!toWindows1252(utf8, out, [](std::string&) { return false; }))
        return std::nullopt;
    return out;
}

std::string FromUtf8(std::string_view utf8, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return std::string(utf8);
    std::string out;
    // Returning true keeps the conversion going, so its result needs no test here.
    toWindows1252(utf8, out, [](std::string& text) {
        text.push_back('?');
        return true;
    });
    return out;
}

std::string CutText(std::string_view text, std::size_t maxBytes, TextEncoding encoding) {
    if (text.size() <= maxBytes)
        return std::string(text);
    // The text is longer than maxBytes here, so text[cut] exists. With "aé" (61 C3 A9) and a limit
    // of 2, text[2] is a continuation byte; the cut moves back to 1 and leaves "a".
    std::size_t cut = maxBytes;
    if (encoding == TextEncoding::Utf8) {
        // Step back over continuation bytes to the start of the character that the cut would split.
        while (cut > 0 && isContinuation(text[cut]))
            --cut;
    }
    return std::string(text.substr(0, cut));
}

std::string TerminalText(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Writes the low eight bits only, which is enough for the single bytes and the characters up
    // to U+009F passed to it.
    const auto escape = [](std::string& out, const char* prefix, unsigned value) {
        out += prefix;
        out.push_back(kHex[(value >> 4) & 0xF]);
        out.push_back(kHex[value & 0xF]);
    };
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(static_cast<char>(byte));
            ++at;
            continue;
        }
        char32_t c = 0;
        // A byte below 0x80 that gets here is a control or DEL, so it needs no decoding.
        const std::size_t length = byte < 0x80 ? 1 : decodeUtf8(utf8, at, c);
        if (byte < 0x80 || length == 0) {
            escape(out, "\\x", byte);
            ++at;
        } else if (c <= 0x9F) {
            escape(out, "\\u00", static_cast<unsigned>(c));
            at += length;
        } else {
            // Copies the original bytes, so a valid character is not encoded anew.
            out.append(utf8.substr(at, length));
            at += length;
        }
    }
    return out;
}

// Without a zero byte, find gives npos and the whole text is returned. The result points into the
// caller's bytes, which must outlive it.
std::string_view UpToZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

} // namespace tambrix
