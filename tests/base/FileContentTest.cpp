// Whole-file reads: the plain one, and the bounded read of a regular file that world files and saved
// results go through, on a FIFO, a device, a directory and a sparse file beyond the limit.
#include "base/FileContent.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tambrix {
namespace {

TEST(ReadRegularFile, ReadsARegularFileAndRefusesEveryOtherKindWithoutBlocking) {
    const testing::TempDirectory directory;
    const std::string regular = directory.write("a.tsv", std::string("a\0b", 3));
    const std::string fifo = (directory.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (directory.path() / "null").string();
    const bool madeDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    std::filesystem::create_symlink("a.tsv", directory.path() / "link");

    const struct {
        const char* what;
        std::string path;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"a regular file, every byte", regular, std::string("a\0b", 3), ""},
        {"a link to a regular file", (directory.path() / "link").string(), std::string("a\0b", 3), ""},
        {"an empty file", directory.write("empty", ""), "", ""},
        {"no such file", (directory.path() / "missing").string(), "", "No such file or directory"},
        {"a directory", directory.path().string(), "", "Is a directory"},
        // Opening a FIFO that no one writes to would block for good.
        {"a FIFO without a writer", fifo, "", "not a regular file"},
        {"a character device (the null device's numbers)", device, "", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path == device && !madeDevice)
            continue; // only root may make a device node
        const FileContent content = ReadRegularFile(c.path);
        EXPECT_EQ(content.bytes, c.bytes);
        EXPECT_EQ(content.failed(), !c.problem.empty());
        EXPECT_EQ(FileContentProblem(content), c.problem);
    }
}

TEST(ReadRegularFile, RefusesAFileBeyondTheLimitWithoutReadingIt) {
    const testing::TempDirectory directory;
    const std::string big = directory.write("big.tsv", "");
    // Sparse: the size is there, the blocks are not, and reading it would take 256 MiB of memory.
    std::filesystem::resize_file(big, kLargestInputFile + 1);
    const FileContent tooLarge = ReadRegularFile(big);
    EXPECT_EQ(tooLarge.refusal, FileRefusal::TooLarge);
    EXPECT_EQ(FileContentProblem(tooLarge), "larger than 256 MiB, the most that is read");

    const std::string small = directory.write("small", "12345");
    EXPECT_EQ(ReadRegularFile(small, 5).bytes, "12345");
    EXPECT_EQ(ReadRegularFile(small, 4).refusal, FileRefusal::TooLarge);
    EXPECT_EQ(FileContentProblem(ReadRegularFile(small, 4), 4), "larger than 4 bytes, the most that is read");
}

TEST(ReadStreamContent, ReadsToTheEndUpToTheLimit) {
    std::istringstream in(std::string(70000, 'x'));
    EXPECT_EQ(ReadStreamContent(in).bytes.size(), 70000u);
    std::istringstream more(std::string(70000, 'x'));
    EXPECT_EQ(ReadStreamContent(more, 69999).refusal, FileRefusal::TooLarge);
    std::istringstream empty;
    EXPECT_FALSE(ReadStreamContent(empty).failed());
}

} // namespace
} // namespace tambrix
