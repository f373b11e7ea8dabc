/*
 * Checks the conversions between Windows-1252 and UTF-8, and the helpers that cut, escape and
 * upper-case text. The common rule is that bytes which do not fit are treated in a defined way:
 * refused, replaced by a question mark, passed on or escaped, depending on the function.
 */
#include "base/TextEncoding.h"

#include "base/AsciiCase.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

// The round trip includes the few bytes to which Windows-1252 assigns no character. They must
// survive as well, or text read and written back would change.
TEST(TextEncoding, Windows1252RoundTripsEveryByte) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    const std::string utf8 = ToUtf8(all, TextEncoding::Windows1252);
    EXPECT_EQ(FromUtf8Strict(utf8, TextEncoding::Windows1252), all);
    // The literal is split because a hex escape takes every hex digit that follows, so the "e"
    // would otherwise become part of \xDF.
    EXPECT_EQ(ToUtf8("Gr\xF6\xDF"
                     "e \x80",
                     TextEncoding::Windows1252),
              "Größe €");
}

TEST(TextEncoding, CharactersWithoutAByteAreRefusedOrReplaced) {
    EXPECT_EQ(FromUtf8Strict("日本", TextEncoding::Windows1252), std::nullopt);
    // One question mark stands for the whole character, although it takes three bytes in UTF-8.
    EXPECT_EQ(FromUtf8("a日b", TextEncoding::Windows1252), "a?b");
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b",
                       TextEncoding::Windows1252),
              "a?b");                                          // invalid UTF-8
    EXPECT_EQ(FromUtf8("a\xFF", TextEncoding::Utf8), "a\xFF"); // file-system bytes pass unchanged
}

// The limit counts bytes, not characters. "aäb" is four bytes long, and a cut after two would fall
// inside the ä, so the cut moves back to one byte. In Windows-1252 each character is one byte and
// the limit is met exactly.
TEST(CutText, NeverSplitsAUtf8Character) {
    EXPECT_EQ(CutText("abcdef", 4, TextEncoding::Windows1252), "abcd");
    EXPECT_EQ(CutText("aäb", 2, TextEncoding::Utf8), "a"); // ä takes two bytes
    EXPECT_EQ(CutText("aäb", 3, TextEncoding::Utf8), "aä");
    EXPECT_EQ(CutText("a€", 3, TextEncoding::Utf8), "a"); // € takes three bytes
    EXPECT_EQ(CutText("ab", 5, TextEncoding::Utf8), "ab");
}

TEST(TerminalText, EscapesEveryControlCharacterAndKeepsTheRest) {
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a title sequence",
         "a\x1b]0;owned\x07"
         "b",
         "a\\x1b]0;owned\\x07b"},
        {"tab, line breaks, NUL and DEL", std::string("\t\r\n\0\x7f", 5), "\\x09\\x0d\\x0a\\x00\\x7f"},
        {"C1 controls (CSI, OSC)",
         "\xc2\x9b"
         "2J\xc2\x9d",
         "\\u009b2J\\u009d"},
        {"bytes that are no UTF-8", "a\xff\xc3", "a\\xff\\xc3"},
        {"letters, a path and a no-break space stay", "C:\\GR\xc3\x96SSE\xc2\xa0\xe2\x82\xac.DLL",
         "C:\\GR\xc3\x96SSE\xc2\xa0\xe2\x82\xac.DLL"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TerminalText(c.text), c.shown);
    }
}

// The byte E4 is ä in Windows-1252 and must stay, where an upper-casing that follows the locale
// could turn it into C4.
TEST(UpperAscii, ChangesOnlyAToZ) {
    EXPECT_EQ(UpperAscii("edit\xe4.exe"), "EDIT\xe4.EXE");
}

} // namespace
} // namespace tambrix
