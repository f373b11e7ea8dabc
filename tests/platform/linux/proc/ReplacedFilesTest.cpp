// The processes that map a deleted or replaced file, read from a fixture of /proc.
#include "platform/linux/proc/ReplacedFiles.h"

#include "support/FakeProcTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tambrix::platform::linuxos {
namespace {

using testing::FakeProcTree;

TEST(ReplacedFiles, EachProcessWithEachDeletedFileItMapsAsCodeOnce) {
    FakeProcTree proc;
    const FakeProcTree::File program = proc.addFile("sshd");
    const FakeProcTree::File library = proc.addFile("libc.so.6");
    const FakeProcTree::File oldCopy = proc.addFile("libssl.so.3.old");
    const std::uint64_t device = makedev(8, 1);
    const std::string deleted = "/usr/lib/libssl.so.3 (deleted)";
    // Process 20 maps the old libssl twice (code and data) and a deleted data file; the copy can be read
    // through map_files. Process 30 maps a deleted libcrypto whose copy cannot be read; process 40 maps
    // nothing deleted; process 50 has no maps that can be read.
    proc.setProcess(20,
                    FakeProcTree::line(program) + FakeProcTree::line(library) +
                        FakeProcTree::line(oldCopy.device, oldCopy.inode, deleted, "r-xp", 0x10000) +
                        FakeProcTree::line(oldCopy.device, oldCopy.inode, deleted, "r--p", 0x20000) +
                        FakeProcTree::line(device, 99, "/var/log/data (deleted)", "rw-p", 0x30000),
                    program.path);
    proc.addMapFile(20, "10000-11000", oldCopy.path);
    proc.setProcess(30,
                    FakeProcTree::line(program) +
                        FakeProcTree::line(device, 4242, "/usr/lib/libcrypto.so.3 (deleted)"),
                    program.path);
    proc.setProcess(40, FakeProcTree::line(program) + FakeProcTree::line(library), program.path);

    const std::vector<ReplacedFileUse> uses = FindReplacedFileUses(proc.procRoot());
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].pid, 20);
    EXPECT_EQ(uses[0].program, program.path);
    EXPECT_EQ(uses[0].file, "/usr/lib/libssl.so.3");
    struct stat copy {};
    ASSERT_EQ(::stat(oldCopy.path.c_str(), &copy), 0);
    EXPECT_EQ(uses[0].goneSince, copy.st_ctim.tv_sec) << "the mapped file's status-change time";
    EXPECT_EQ(uses[1].pid, 30);
    EXPECT_EQ(uses[1].file, "/usr/lib/libcrypto.so.3");
    EXPECT_EQ(uses[1].goneSince, std::nullopt) << "its copy cannot be looked at";

    EXPECT_TRUE(FindReplacedFileUses(proc.procRoot() + "/missing").empty());
}

} // namespace
} // namespace tambrix::platform::linuxos
