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

// Keeps the nanoseconds of the modification time, so that the test below can hand exactly the same
// value back to utimensat.
struct timespec modifiedOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

TEST(FileDigests, AFileIsReadOncePerVersionAndAChangeBehindAnOldTimeIsSeen) {
    testing::TempDirectory directory;
    const std::string file = directory.write("libabc.so.1", "abc");
    FileDigests digests({}, {});
    auto first = digests.of(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sha256, Abc.sha256);
    EXPECT_EQ(first->md5, Abc.md5);
    EXPECT_EQ(digests.of(file)->sha256, Abc.sha256);
    // The count covers reads of contents, not calls: two calls of `of` so far, one read.
    EXPECT_EQ(digests.filesRead(), 1u) << "the same version is not read again";

    // One byte changed in place, the size kept and the modification time put back (touch -r): the
    // status-change time moved, so the file is read again.
    const struct timespec before = modifiedOf(file);
    // Opening for both input and output does not truncate, so "abc" becomes "xbc" and stays three
    // bytes long. The unnamed stream is closed at the end of this statement; if it lived longer,
    // its buffered byte would reach the file after utimensat and move the modification time again.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).put('x');
    // The first element is the access time, the second the modification time. The status-change
    // time cannot be set this way; the kernel moves it on this very call.
    const struct timespec times[2] = {before, before};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const auto changed = digests.of(file);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->sha256, Abc.sha256);
    EXPECT_EQ(digests.filesRead(), 2u);

    EXPECT_EQ(digests.of(directory.path().string()), std::nullopt) << "a directory";
    EXPECT_EQ(digests.of(file + ".missing"), std::nullopt);
    // An empty file is still a file: it has the SHA-256 of zero bytes, where the directory and the
    // missing path give no digests.
    EXPECT_EQ(digests.of(directory.write("empty", ""))->sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FileDigests, ALaterProcessTakesTheDigestsFromTheCacheFileWhileTheFileIsTheSame) {
    testing::TempDirectory directory;
    const std::string file = directory.write("libabc.so.1", "abc");
    const std::string cache = (directory.path() / "cache").string();
    {
        // Stands for the earlier process. Its scope ends before the second object is made, so the
        // two can share digests only through the file that save() wrote.
        FileDigests first(cache, DigestCacheFileName);
        ASSERT_TRUE(first.of(file));
        EXPECT_TRUE(first.save());
    }
    FileDigests second(cache, DigestCacheFileName);
    EXPECT_EQ(second.of(file)->md5, Abc.md5);
    EXPECT_EQ(second.filesRead(), 0u);

    // Another version of the file is read, whatever the cache holds.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).put('x');
    // The size is still three bytes, so a match by path and size alone would wrongly return the
    // cached digests of "abc".
    FileDigests third(cache, DigestCacheFileName);
    EXPECT_NE(third.of(file)->md5, Abc.md5);
    EXPECT_EQ(third.filesRead(), 1u);
}

TEST(DigestCache, AFileThatIsNotExactlyACacheIsIgnoredWhole) {
    const DigestCache::Entry entry{{{8, 42}, 3, 1000000001, 1000000002}, RawDigests{{1, 2, 3}, {4, 5}}};
    // The same entry twice: both must come back, so parsing may not merge duplicates.
    const std::string bytes = DigestCache::serialize({entry, entry});
    const auto back = DigestCache::parse(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].version, entry.version);
    EXPECT_EQ((*back)[1].digests, entry.digests);
    for (std::size_t at : {std::size_t{0}, std::size_t{9}, std::size_t{30}, bytes.size() - 1}) {
        std::string damaged = bytes;
        // Flipping one bit guarantees a different byte whatever was there. Each round damages a
        // fresh copy, and the answer must be no cache, not the entries that are still intact.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        EXPECT_EQ(DigestCache::parse(damaged), std::nullopt) << "a byte changed at " << at;
    }
    EXPECT_EQ(DigestCache::parse(bytes.substr(0, bytes.size() - 1)), std::nullopt);
    EXPECT_EQ(DigestCache::parse(""), std::nullopt);
}

TEST(OsRelease, PrettyNameInItsQuotingAndTheFileThatHasIt) {
    // A later assignment wins over an earlier one, the last line may lack its newline, and a
    // carriage return is not part of the name. Inside double quotes a backslash is dropped before
    // a quote or dollar sign, and $name stays as text.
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

    // The order of the writes matters: usr/lib is asked while etc has no file, then etc must win
    // while both exist. Written the other way round, the fallback would go untested.
    testing::TempDirectory root;
    EXPECT_EQ(SystemPrettyName(root.path().string()), "");
    root.write("usr/lib/os-release", "PRETTY_NAME=\"From usr/lib\"\n");
    EXPECT_EQ(SystemPrettyName(root.path().string()), "From usr/lib");
    root.write("etc/os-release", "PRETTY_NAME=\"From etc\"\n");
    EXPECT_EQ(SystemPrettyName(root.path().string() + "/"), "From etc");
}

} // namespace
} // namespace tambrix::platform::linuxos
