// The digests of files: what they are, when a file is read again, and the system's name.
#include "platform/linux/FileDigests.h"
#include "platform/linux/OsRelease.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace tambrix::platform::linuxos {
namespace {

// The digests of "abc" as the published test vectors give them.
const ContentDigests Abc{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                         "900150983cd24fb0d6963f7d28e17f72"};

struct timespec modifiedOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

TEST(FileDigests, AFileIsReadOncePerVersionAndAChangeBehindAnOldTimeIsSeen) {
    testing::TempDirectory directory;
    const std::string file = directory.write("libabc.so.1", "abc");
    FileDigests digests;
    auto first = digests.of(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sha256, Abc.sha256);
    EXPECT_EQ(first->md5, Abc.md5);
    EXPECT_EQ(digests.of(file)->sha256, Abc.sha256);
    EXPECT_EQ(digests.filesRead(), 1u) << "the same version is not read again";

    // One byte changed in place, the size kept and the modification time put back (touch -r): the
    // status-change time moved, so the file is read again.
    const struct timespec before = modifiedOf(file);
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).put('x');
    const struct timespec times[2] = {before, before};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const auto changed = digests.of(file);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->sha256, Abc.sha256);
    EXPECT_EQ(digests.filesRead(), 2u);

    EXPECT_EQ(digests.of(directory.path().string()), std::nullopt) << "a directory";
    EXPECT_EQ(digests.of(file + ".missing"), std::nullopt);
    EXPECT_EQ(digests.of(directory.write("empty", ""))->sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(OsRelease, PrettyNameInItsQuotingAndTheFileThatHasIt) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
        {"PRETTY_NAME=Alpine\r\n", "Alpine"},
        {"PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n", "A \"quoted\" $name"},
        {"PRETTY_NAME=first\nPRETTY_NAME=second", "second"},
        {"NAME=Debian\n# PRETTY_NAME=commented\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrettyNameOf(c.text), c.name) << c.text;

    testing::TempDirectory root;
    EXPECT_EQ(SystemPrettyName(root.path().string()), "");
    root.write("usr/lib/os-release", "PRETTY_NAME=\"From usr/lib\"\n");
    EXPECT_EQ(SystemPrettyName(root.path().string()), "From usr/lib");
    root.write("etc/os-release", "PRETTY_NAME=\"From etc\"\n");
    EXPECT_EQ(SystemPrettyName(root.path().string() + "/"), "From etc");
}

} // namespace
} // namespace tambrix::platform::linuxos
