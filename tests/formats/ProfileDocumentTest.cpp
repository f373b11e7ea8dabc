/*
 * Checks ProfileDocument, which holds the text of an INI file, looks entries up in it and edits
 * that text in place. Reading and writing have to agree on which entry a section and key name:
 * letter case is ignored, and the first section and the first entry win. If they differed,
 * setValue would change an entry that value never returns. The write tests therefore compare the
 * whole content byte for byte and, in the main table, read the entry back as well.
 */
#include "formats/ProfileDocument.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using platform::IntlSection;

using namespace std::string_literals;

TEST(ProfileDocument, ReadsAsTheProfileServiceReads) {
    const struct {
        // A std::string and not a const char*, because the last row holds zero bytes; its s suffix
        // keeps the literal from ending at the first one.
        std::string content;
        const char* section;
        const char* key;
        // An entry without a value ("k=") gives an empty string, while a missing entry gives
        // nullopt; callers can tell the two apart.
        std::optional<std::string> value;
    } cases[] = {
        {"; c\r\n[Init]\r\nLanguage = 1 \r\nLanguage=2\r\n", "init", "LANGUAGE", "1"}, // first entry wins
        {"[A]\nx=1\n[a]\nx=2\ny=3\n", "a", "x", "1"},
        {"[A]\nx=1\n[a]\nx=2\ny=3\n", "A", "y", std::nullopt}, // only the first section of a name counts
        {"[A]\nk=\"C:\\APPS\\EDIT.EXE\"\n", "A", "k", "C:\\APPS\\EDIT.EXE"},
        {"[A]\nk='v'\n", "A", "k", "v"},
        {"[A]\nk=\"v'\n", "A", "k", "\"v'"},
        {"[A]\n  k \t=  v w \t\r\n", "A", "k", "v w"},
        {"[A]\nk=\n", "A", "k", ""},
        {"\xEF\xBB\xBF[Init]\r\nLanguage=1\r\n", "Init", "Language", "1"},
        {"[A]\nk=1\n[B\nk2=2\n", "A", "k2", "2"}, // "[B" is no header
        {" [ B ] ; note\nk=1\n", "b", "k", "1"},
        {"[A]\nk=1", "A", "k", "1"},
        {"k=1\n[A]\n", "A", "k", std::nullopt},
        {"[A]\n;k=1\nk\nk=2\n", "A", "k", "2"},
        {"[A]\r\nk=1\r\n\x1a", "A", "k", "1"},
        {"[A]\nk=a=b\n", "A", "k", "a=b"},
        {"[A]\r\r\nk=1\r\n", "A", "k", "1"},
        {"[A]\nk=1\n", "B", "k", std::nullopt},
        {"", "A", "k", std::nullopt},
        {"\0\xff\xfe[A]\n\0k=1\n"s, "A", "k", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // One pair of matching quotes is taken off, but "v' with two different ones stays whole.
        // The line is split at its first "=", so k=a=b has the value a=b.
        EXPECT_EQ(ProfileDocument(c.content).value(c.section, c.key), c.value);
    }
}

TEST(ProfileDocument, ReadStringCutsLikeA255ByteBuffer) {
    // A buffer of 255 bytes has room for 254 and the closing zero, so 46 of these 300 characters
    // are cut off.
    const std::string longValue(300, 'x');
    // Cutting at 254 would leave the lone byte C3, which is not valid UTF-8, so the whole
    // character goes and 253 bytes remain.
    const std::string utf8 = std::string(253, 'a') + "\xC3\xA9"; // 255 bytes, the last character split by 254
    const ProfileDocument document("[A]\nlong=" + longValue + "\nutf8=" + utf8 + "\nzero=ab\0cd\n"s);
    EXPECT_EQ(document.readString("A", "long", ""), std::string(254, 'x'));
    EXPECT_EQ(document.readString("A", "utf8", ""), std::string(253, 'a'));
    // The value in the document goes on after the zero byte, but readString ends there, as a C
    // string would.
    EXPECT_EQ(document.readString("A", "zero", ""), "ab");
    EXPECT_EQ(document.readString("A", "none", "2"), "2");
    // The default goes through the same cut as a value that was found.
    EXPECT_EQ(document.readString("A", "none", longValue), std::string(254, 'x'));
}

TEST(ProfileDocument, ReadsASectionWithTheFirstEntryOfEachKey) {
    const auto intl = ProfileDocument("[intl]\nsDate=.\nSDATE=-\niTime=1\n[INTL]\nsTime=:\n").section("Intl");
    // The next check dereferences the optional, so the test must stop here when it is empty.
    ASSERT_TRUE(intl);
    // The key keeps the spelling of its first entry, sDate. Neither SDATE nor the second section,
    // with its sTime, adds anything.
    EXPECT_EQ(*intl, (IntlSection{{"sDate", "."}, {"iTime", "1"}}));
    EXPECT_FALSE(ProfileDocument("[intl]\n").section("windows"));
}

TEST(ProfileDocument, WritesOnlyTheBytesItMust) {
    const std::string bom = "\xEF\xBB\xBF";
    // New keys go right behind the section's content, above blank lines and comments that lead
    // into the next section. A new section gets one blank line before it, unless the text already
    // ends in one or holds nothing but a byte-order mark.
    const struct {
        std::string before;
        const char* section;
        const char* key;
        std::string value;
        std::string after;
    } cases[] = {
        {"[Init]\r\nLanguage = 1 \r\n", "init", "LANGUAGE", "2", "[Init]\r\nLanguage = 2\r\n"},
        {"[Init]\nk=\"old\"\n", "Init", "k", "new", "[Init]\nk=new\n"},
        {"[Init]\nk=1\nk=1\n", "Init", "k", "2", "[Init]\nk=2\nk=1\n"},
        {"[A]\nk=1\n[A]\nk=1\n", "A", "k", "2", "[A]\nk=2\n[A]\nk=1\n"},
        {"[Init]\nA=1\n\n; c\n[Window]\nB=2\n", "Init", "C", "3", "[Init]\nA=1\nC=3\n\n; c\n[Window]\nB=2\n"},
        {"[Init]\n[W]\n", "Init", "C", "3", "[Init]\nC=3\n[W]\n"},
        {"[Init]", "Init", "C", "3", "[Init]\nC=3\n"},
        {"[Init]\r\nA=1", "Init", "C", "3", "[Init]\r\nA=1\r\nC=3\r\n"},
        {"[Init]\r\nA=1\r\n", "Window", "Top", "0", "[Init]\r\nA=1\r\n\r\n[Window]\r\nTop=0\r\n"},
        {"[Init]\nA=1\n\n", "Window", "Top", "0", "[Init]\nA=1\n\n[Window]\nTop=0\n"},
        {"; x", "Window", "Top", "0", "; x\n\n[Window]\nTop=0\n"},
        {"", "Window", "Top", "-1", "[Window]\nTop=-1\n"},
        {bom, "Window", "Top", "0", bom + "[Window]\nTop=0\n"},
        {bom + "[Window]\r\n", "window", "Top", "0", bom + "[Window]\r\nTop=0\r\n"},
        {"[A]\nk=1\n", "A", "k", "2\n[Evil]\nk=3", "[A]\nk=2\n"},
        {"[A]\nk=1\n", "A", "k", "2\r", "[A]\nk=2\n"},
        {"[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"[A]\nk=\n", "A", "k", "x", "[A]\nk=x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ProfileDocument document(c.before);
        // The result tells whether the text changed; each row here changes something, even where
        // the new value is empty.
        EXPECT_TRUE(document.setValue(c.section, c.key, c.value));
        EXPECT_EQ(document.content(), c.after);
        // A value is written up to its first CR or LF, since the rest would become lines of its
        // own: "2\n[Evil]\nk=3" must not add a section. Without a line break find_first_of gives
        // npos, and substr keeps the whole value.
        EXPECT_EQ(document.value(c.section, c.key), c.value.substr(0, c.value.find_first_of("\r\n")));
    }
}

// A new file, or one of a single line, gets the line ends of the machine's own files; a file with line
// ends keeps its own.
TEST(ProfileDocument, ATextWithoutLineEndsTakesTheDocumentsNewLineEnd) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[Window]\r\nTop=0\r\n"},
        {"; x", "; x\r\n\r\n[Window]\r\nTop=0\r\n"},
        {"[Window]", "[Window]\r\nTop=0\r\n"},
        {"[Init]\nA=1\n", "[Init]\nA=1\n\n[Window]\nTop=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // The second argument decides for the first three rows, which have no line end. The last
        // row has an LF and stays with LF although CR LF is passed.
        ProfileDocument document(c.before, NewLineEnd::CarriageReturnLineFeed);
        document.setValue("Window", "Top", "0");
        EXPECT_EQ(document.content(), c.after);
    }
}

TEST(ProfileDocument, WritingTheValueItHoldsChangesNothing) {
    ProfileDocument document("[A]\nk = 1  \n");
    // The comparison is made with the trimmed value, so the odd spacing around "1" is no reason to
    // rewrite the line.
    EXPECT_FALSE(document.setValue("a", "K", "1"));
    EXPECT_EQ(document.content(), "[A]\nk = 1  \n");
}

TEST(ProfileDocument, KeepsEverythingItDoesNotWrite) {
    // A hand-edited file: a byte-order mark, comments, blank lines, odd spacing, unknown sections and keys,
    // CR LF line ends and one bare LF, and no final line end.
    const std::string before = "\xEF\xBB\xBF; Tambrix settings\r\n"
                               "[Init]\r\n"
                               "Programm = /usr/bin/true\r\n"
                               "Colour=blue ; mine\r\n"
                               "\r\n"
                               "[Mine]\n"
                               "Language=9\r\n"
                               "  ; indented comment\r\n"
                               "[TABLE]\r\n"
                               "name=90\r\n"
                               "junk line without equals";
    ProfileDocument document(before);
    document.setValue("Init", "Programm", "/usr/bin/env");
    // [Mine] holds a Language too, but the search must stay inside [Init]. The key isn't there, so
    // a new line goes in above the blank one.
    document.setValue("Init", "Language", "2");
    // The names match without letter case, and the file's own spelling, [TABLE] and name, stays.
    document.setValue("Table", "Name", "100");
    // The last line has no line end, so one is added first; otherwise Checksum=52 would be glued
    // to the junk line. It is CR LF, in spite of the one bare LF.
    document.setValue("Table", "Checksum", "52");
    document.setValue("Window", "Top", "0");
    EXPECT_EQ(document.content(), "\xEF\xBB\xBF; Tambrix settings\r\n"
                                  "[Init]\r\n"
                                  "Programm = /usr/bin/env\r\n"
                                  "Colour=blue ; mine\r\n"
                                  "Language=2\r\n"
                                  "\r\n"
                                  "[Mine]\n"
                                  "Language=9\r\n"
                                  "  ; indented comment\r\n"
                                  "[TABLE]\r\n"
                                  "name=100\r\n"
                                  "junk line without equals\r\n"
                                  "Checksum=52\r\n"
                                  "\r\n"
                                  "[Window]\r\n"
                                  "Top=0\r\n");
}

TEST(ProfileDocument, HandlesHugeAndRepetitiveTexts) {
    // A thousand sections of one name: the first one counts for reading and writing.
    std::string repeated;
    // Each section's Top is its own number, so the value read tells which section answered: 0 is
    // the first.
    for (int i = 0; i < 1000; ++i)
        repeated += "[Window]\nTop=" + std::to_string(i) + "\n";
    ProfileDocument sections(repeated);
    EXPECT_EQ(sections.value("Window", "Top"), "0");
    sections.setValue("Window", "Left", "5");
    // The expected text is the first section with Left added, then the other 999 sections
    // untouched.
    EXPECT_EQ(sections.content(),
              "[Window]\nTop=0\nLeft=5\n" + repeated.substr(std::string("[Window]\nTop=0\n").size()));

    // A line of a megabyte before the section, and a megabyte value.
    const std::string megabyte(1 << 20, 'q');
    // The long first line stands before any header and belongs to no section, yet it has to
    // survive the write.
    ProfileDocument lines(megabyte + "\n[Init]\nProgramm=" + megabyte + "\n");
    EXPECT_EQ(lines.readString("Init", "Programm", ""), std::string(254, 'q'));
    lines.setValue("Init", "Programm", "x");
    EXPECT_EQ(lines.content(), megabyte + "\n[Init]\nProgramm=x\n");
}

} // namespace
} // namespace tambrix
