// Whole-file reads: the plain one, and the bounded read of a regular file that world files and saved
// results go through, on a sparse file beyond the limit (other kinds of file: FileContentSpecialFilesTest).
#include "base/FileContent.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tambrix {
namespace {

TEST(ReadRegularFile, RefusesAFileBeyondTheLimitWithoutReadingIt) {
    const testing::TempDirectory directory;
    const std::string big = directory.write("big.tsv", "");
    // Sparse: the size is there, the blocks are not, and reading it would take 256 MiB of memory.
    std::filesystem::resize_file(big, kLargestInputFile + 1);
    const FileContent tooLarge = ReadRegularFile(big);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().refusal, FileRefusal::TooLarge);
    EXPECT_EQ(FileContentProblem(tooLarge.error()), "larger than 256 MiB, the most that is read");

    const std::string small = directory.write("small", "12345");
    EXPECT_EQ(ReadRegularFile(small, 5).value_or(std::string()), "12345");
    EXPECT_EQ(ReadRegularFile(small, 4).error().refusal, FileRefusal::TooLarge);
    EXPECT_EQ(FileContentProblem(ReadRegularFile(small, 4).error(), 4),
              "larger than 4 bytes, the most that is read");
}

TEST(ReadRegularFile, OpensAPathGivenInUtf8WhateverItsCharacters) {
    const testing::TempDirectory directory;
    // Folder and file names beyond any one ANSI code page: Windows opens them only with wide calls.
    for (const std::u8string name : {u8"Prüfung/welt.json", u8"Prüfung/测试/Jörg.json"}) {
        const std::filesystem::path file = directory.path() / std::filesystem::path(name);
        const std::u8string full = file.u8string();
        const std::string path(full.begin(), full.end());
        SCOPED_TRACE(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "{\"intl\": {}}";
        EXPECT_EQ(ReadRegularFile(path).value_or(std::string()), "{\"intl\": {}}");
        EXPECT_EQ(ReadFileContent(path).value_or(std::string()), "{\"intl\": {}}");
        // Its folder is refused as what it is.
        const std::u8string folder = file.parent_path().u8string();
        EXPECT_EQ(FileContentProblem(ReadRegularFile(std::string(folder.begin(), folder.end())).error()),
                  std::strerror(EISDIR));
    }
}

TEST(ReadStreamContent, ReadsToTheEndUpToTheLimit) {
    std::istringstream in(std::string(70000, 'x'));
    EXPECT_EQ(ReadStreamContent(in).value_or(std::string()).size(), 70000u);
    std::istringstream more(std::string(70000, 'x'));
    EXPECT_EQ(ReadStreamContent(more, 69999).error().refusal, FileRefusal::TooLarge);
    std::istringstream empty;
    EXPECT_TRUE(ReadStreamContent(empty).has_value());
}

} // namespace
} // namespace tambrix
