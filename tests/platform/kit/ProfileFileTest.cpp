#include "platform/kit/ProfileFile.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tambrix::platform::kit {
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
    const auto init = ReadProfileSection(file, "init");
    ASSERT_TRUE(init);
    EXPECT_EQ(init->at("LANGUAGE"), "1"); // the first entry wins
    EXPECT_EQ(init->at("Programm"), "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(init->count("Missing"), 0u);
    EXPECT_FALSE(ReadProfileSection(file + ".none", "Init"));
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
    EXPECT_FALSE(ReadProfileSection(path.string(), "intl"));
}

} // namespace
} // namespace tambrix::platform::kit
