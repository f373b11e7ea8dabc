// World files that are no regular files (a FIFO, a device node) or too large are refused unread.
#include "platform/simulated/WorldFile.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tambrix::platform::simulated {
namespace {

TEST(WorldFile, OnlyARegularFileWithinTheLimitIsRead) {
    const testing::TempDirectory directory;
    const std::string fifo = (directory.path() / "fifo.json").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (directory.path() / "zero.json").string();
    const bool madeDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    const std::string big = directory.write("big.json", "{}");
    std::filesystem::resize_file(big, (256u << 20) + 1); // sparse

    const struct {
        std::string path;
        std::string problem;
    } cases[] = {
        {directory.path().string(), "Is a directory"},
        {fifo, "not a regular file"},   // would block in open without a writer
        {device, "not a regular file"}, // would never end
        {big, "larger than 256 MiB, the most that is read"},
        {(directory.path() / "missing.json").string(), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path == device && !madeDevice)
            continue; // only root may make a device node
        try {
            LoadWorldFile(c.path);
            ADD_FAILURE() << "read as a world";
        } catch (const WorldFileError& error) {
            EXPECT_EQ(std::string(error.what()), c.path + ": cannot be read: " + c.problem);
        }
    }
    EXPECT_NO_THROW(LoadWorldFile(directory.write("w.json", "{}")));
}

} // namespace
} // namespace tambrix::platform::simulated
