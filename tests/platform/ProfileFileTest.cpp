#include "platform/ProfileFile.h"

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
        std::ofstream out(path);
        out << "; a comment\r\n[Init]\r\nLanguage = 1 \r\nProgramm=\"C:\\APPS\\EDIT.EXE\"\r\nLanguage=2\r\n"
            << "[intl]\nsShortDate=dd.MM.yy\nsDate=.\n[Other]\nsDate=-\n";
    }
    const std::string file = path.string();
    EXPECT_EQ(ReadProfileString(file, "init", "LANGUAGE", "9"), "1"); // the first entry wins
    EXPECT_EQ(ReadProfileString(file, "Init", "Programm", ""), "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(ReadProfileString(file, "Init", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ReadProfileString(file + ".none", "Init", "Language", "2"), "2");
    const auto intl = ReadProfileSection(file, "INTL");
    ASSERT_TRUE(intl);
    EXPECT_EQ(intl->at("sshortdate"), "dd.MM.yy");
    EXPECT_EQ(intl->at("sDate"), ".");
    EXPECT_FALSE(ReadProfileSection(file, "windows"));
}

// A profile that is a directory reads as an empty one (it used to throw a stream exception, which ended
// the back end's construction when WIN.INI was a directory).
TEST(ProfileFile, ADirectoryReadsAsAnEmptyProfile) {
    const testing::TempDirectory directory;
    const auto path = directory.path() / "WIN.INI";
    std::filesystem::create_directory(path);
    EXPECT_EQ(ReadProfileString(path.string(), "intl", "sDate", "dflt"), "dflt");
    EXPECT_FALSE(ReadProfileSection(path.string(), "intl"));
}

} // namespace
} // namespace tambrix::platform
