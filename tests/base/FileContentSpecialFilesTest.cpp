// The bounded whole-file read on what is no regular file: a FIFO, a device node, a directory, a link.
#include "base/FileContent.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        EXPECT_EQ(content.value_or(std::string()), c.bytes);
        EXPECT_EQ(!content, !c.problem.empty());
        EXPECT_EQ(content ? std::string() : FileContentProblem(content.error()), c.problem);
    }
}

} // namespace
} // namespace tambrix
