/*
 * Writes a small profile file to a temporary directory and checks how single entries and whole
 * sections are read back from it.
 */
#include "survey/platform/ProfileFile.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tambrix::platform {
namespace {

TEST(ProfileFile, ReadsSectionsAndKeysWithoutLetterCase) {
    const testing::TempDirectory directory;
    const auto path = directory.path() / "profile.ini";
    {
        // The inner block closes the stream, so the text is on disk before the first read.
        std::ofstream out(path);
        // Mixes both line endings and puts spaces and quotes around values, all of which must be
        // gone from the results.
        out << "; a comment\r\n[Init]\r\nLanguage = 1 \r\nProgramm=\"C:\\APPS\\EDIT.EXE\"\r\nLanguage=2\r\n"
            << "[intl]\nsShortDate=dd.MM.yy\nsDate=.\n[Other]\nsDate=-\n";
    }
    const std::string file = path.string();
    EXPECT_EQ(ReadProfileString(file, "init", "LANGUAGE", "9"), "1"); // the first entry wins
    EXPECT_EQ(ReadProfileString(file, "Init", "Programm", ""), "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(ReadProfileString(file, "Init", "Missing", "dflt"), "dflt");
    // A missing file gives the default, just as a missing key does.
    EXPECT_EQ(ReadProfileString(file + ".none", "Init", "Language", "2"), "2");
    const auto intl = ReadProfileSection(file, "INTL");
    ASSERT_TRUE(intl);
    EXPECT_EQ(intl->at("sshortdate"), "dd.MM.yy");
    EXPECT_EQ(intl->at("sDate"), ".");
    EXPECT_FALSE(ReadProfileSection(file, "windows"));
}

} // namespace
} // namespace tambrix::platform
