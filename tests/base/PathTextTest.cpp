/*
 * Checks how a path is split into file name and directory, and how a numbered field is picked out
 * of a delimited text. The separator is a backslash unless another is given, and only backslash
 * paths know drive letters.
 */
#include "base/PathText.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

// The directory comes without its final backslash, so a file in the root of a drive gives just
// "C:". In "C:EDIT.EXE" the colon ends the drive, yet the directory is empty and the drive appears
// in neither part.
TEST(PathText, SplitsAtTheLastBackslash) {
    const struct {
        const char* path;
        const char* file;
        const char* directory;
    } cases[] = {
        {"C:\\APPS\\EDIT.EXE", "EDIT.EXE", "C:\\APPS"},
        {"C:\\EDIT.EXE", "EDIT.EXE", "C:"},
        {"EDIT.EXE", "EDIT.EXE", ""},   // no backslash: the whole name, no directory
        {"\\EDIT.EXE", "EDIT.EXE", ""}, // only a leading backslash: no directory
        {"C:EDIT.EXE", "EDIT.EXE", ""}, // a drive without a backslash
        {"C:\\APPS\\", "", "C:\\APPS"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNamePart(c.path), c.file);
        EXPECT_EQ(DirectoryPart(c.path), c.directory);
    }
    EXPECT_EQ(FileNamePart("/usr/bin/xterm", '/'), "xterm");
    EXPECT_EQ(DirectoryPart("/usr/bin/xterm", '/'), "/usr/bin");
    // The root directory also comes back empty, just like a path with no directory at all.
    EXPECT_EQ(DirectoryPart("/xterm", '/'), "");
    EXPECT_EQ(FileNamePart("c:xterm", '/'), "c:xterm"); // no drives in slash paths
}

// Fields count from 1, and a number past the last field gives an empty text. Without a delimiter
// the whole text is field 1.
TEST(NthField, CollectsBetweenDelimitersAndStopsAtZero) {
    EXPECT_EQ(NthField("EDIT.EXE", '.', 1), "EDIT");
    EXPECT_EQ(NthField("EDIT", '.', 1), "EDIT");
    EXPECT_EQ(NthField(".EXE", '.', 1), "");
    EXPECT_EQ(NthField("A.B.C", '.', 2), "B");
    EXPECT_EQ(NthField("A.B.C", '.', 4), "");
    // The length is given because a plain literal would end at the zero byte. The field ends there
    // too: the result is "ED", although the delimiter comes only after "IT".
    EXPECT_EQ(NthField(std::string("ED\0IT.EXE", 9), '.', 1), "ED");
}

} // namespace
} // namespace tambrix
