#include "platform/linux/proc/KindCache.h"

#include "support/FakeProcTree.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using testing::FakeProcTree;

// A cache in a directory of its own, and a classifier that counts its calls and judges by the header.
class KindCacheTest : public ::testing::Test {
protected:
    KindCache cache() const { return KindCache(directory(), cachePath()); }
    std::string directory() const { return (m_files.path() / "cache").string(); }
    std::string cachePath() const { return directory() + "/" + KindCacheFileName; }

    MappedFile mapped(const FakeProcTree::File& file) const {
        MappedFile mappedFile;
        mappedFile.device = file.device;
        mappedFile.inode = file.inode;
        mappedFile.path = file.path;
        mappedFile.executable = true;
        return mappedFile;
    }

    // Rewrites the file in place (same inode), as a compiler or copy over an existing file does.
    static void rewrite(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    int judged = 0;
    const KindCache::Classifier classify = [this](const MappedFile& file) {
        ++judged;
        return ClassifyExecutable(file.path);
    };

    FakeProcTree tree;
    const FakeProcTree::File program = tree.addFile("program");

private:
    const testing::TempDirectory m_files;
};

TEST_F(KindCacheTest, AnUnchangedFileIsTakenFromTheCacheOfAnEarlierProcess) {
    {
        KindCache first = cache();
        EXPECT_EQ(first.kindOf(mapped(program), classify), ExecutableKind::Elf);
        EXPECT_EQ(first.kindOf(mapped(program), classify), ExecutableKind::Elf);
        EXPECT_TRUE(first.save());
    }
    EXPECT_EQ(judged, 1);
    KindCache second = cache();
    EXPECT_EQ(second.kindOf(mapped(program), classify), ExecutableKind::Elf);
    EXPECT_EQ(judged, 1);

    // Nothing gained: no write (a removed file stays removed).
    fs::remove(cachePath());
    EXPECT_TRUE(second.save());
    EXPECT_FALSE(fs::exists(cachePath()));
}

// Checks that run at the same time each read the file before the others saved: every save adds to the
// file instead of replacing what the others saved.
TEST_F(KindCacheTest, CachesSavedAtTheSameTimeKeepEachOthersEntries) {
    std::vector<FakeProcTree::File> files;
    for (int index = 0; index < 20; ++index)
        files.push_back(tree.addFile("program" + std::to_string(index)));
    {
        // One after another, each having read the file before any of them saved.
        KindCache first = cache(), second = cache();
        first.kindOf(mapped(files[0]), classify);
        second.kindOf(mapped(files[1]), classify);
        EXPECT_TRUE(first.save());
        EXPECT_TRUE(second.save());
    }
    {
        // Twenty at once, each in a thread of its own.
        std::vector<std::thread> checks;
        for (std::size_t index = 2; index < files.size(); ++index)
            checks.emplace_back([&, index] {
                KindCache each = cache();
                each.kindOf(mapped(files[index]),
                            [](const MappedFile& file) { return ClassifyExecutable(file.path); });
                EXPECT_TRUE(each.save());
            });
        for (std::thread& check : checks)
            check.join();
    }
    judged = 0;
    KindCache later = cache();
    for (const FakeProcTree::File& file : files)
        EXPECT_EQ(later.kindOf(mapped(file), classify), ExecutableKind::Elf);
    EXPECT_EQ(judged, 0) << "every file was in the cache";
}

// Each change of the file makes the cached kind useless; the file is judged again.
TEST_F(KindCacheTest, AChangedFileIsJudgedAgain) {
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
        ExecutableKind expected;
    };
    const Change changes[] = {
        {"new content of another size", [](const std::string& path) { rewrite(path, "plain text\n"); },
         ExecutableKind::Other},
        {"same size, modification time put back",
         [](const std::string& path) {
             struct stat before {};
             ::stat(path.c_str(), &before);
             rewrite(path, std::string("MZ") + std::string(FakeProcTree::ElfHeader.size() - 2, '\0'));
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         ExecutableKind::Other},
        {"only the status changed", [](const std::string& path) { ::chmod(path.c_str(), 0700); },
         ExecutableKind::Elf},
        {"another file now at the path",
         [](const std::string& path) {
             fs::remove(path);
             std::ofstream(path, std::ios::binary) << FakeProcTree::ElfHeader;
         },
         ExecutableKind::Elf},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const FakeProcTree::File file = tree.addFile(std::string("changing-") + change.name);
        {
            KindCache first = cache();
            EXPECT_EQ(first.kindOf(mapped(file), classify), ExecutableKind::Elf);
            EXPECT_TRUE(first.save());
        }
        // Let the clock move on, so that a coarse file system clock still tells the times apart.
        struct timespec pause {
            0, 20'000'000
        };
        ::nanosleep(&pause, nullptr);
        change.apply(file.path);
        judged = 0;
        KindCache second = cache();
        EXPECT_EQ(second.kindOf(mapped(file), classify), change.expected);
        EXPECT_EQ(judged, 1);
    }
}

// Whatever is in the cache file that is not a cache of this format, intact, is ignored: its files are
// judged again, and the next save replaces it.
TEST_F(KindCacheTest, ADamagedOrForeignCacheFileIsIgnored) {
    KindCache::Entry entry{{{program.device, program.inode}, 1, 2, 3}, ExecutableKind::Pe};
    const std::string valid = KindCache::serialize({entry, entry});
    ASSERT_TRUE(KindCache::parse(valid));
    constexpr std::size_t header = 24, entrySize = 48;
    std::string badKind = valid;
    badKind[header + 40] = 9;
    std::string formerVersion = valid;
    formerVersion[8] = 1;
    std::string hugeCount = valid;
    hugeCount[header - 1] = '\x7f';
    std::string badChecksum = valid;
    badChecksum[12] ^= 1;
    // Altered entries that are still entries (the last entry's kind and size, counted from the end): a
    // library taken for "other" would vanish from every check.
    std::string alteredKind = valid;
    alteredKind[valid.size() - 8] = static_cast<char>(ExecutableKind::Other);
    std::string alteredIdentity = valid;
    alteredIdentity[valid.size() - entrySize + 16] ^= 0x10;
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"foreign text", "[intl]\nsDate=.\n"},
        {"header only, cut", valid.substr(0, 10)},
        {"last entry cut", valid.substr(0, valid.size() - 1)},
        {"a byte too many", valid + '\0'},
        {"unknown kind", badKind},
        {"the former version", formerVersion},
        {"count beyond any cache", hugeCount},
        {"check value altered", badChecksum},
        {"an entry's kind altered", alteredKind},
        {"an entry's size altered", alteredIdentity},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(KindCache::parse(bytes));
        fs::create_directories(directory());
        std::ofstream(cachePath(), std::ios::binary | std::ios::trunc) << bytes;
        judged = 0;
        KindCache damaged = cache();
        EXPECT_EQ(damaged.kindOf(mapped(program), classify), ExecutableKind::Elf);
        EXPECT_EQ(judged, 1);
        EXPECT_TRUE(damaged.save());
        KindCache rewritten = cache();
        EXPECT_EQ(rewritten.kindOf(mapped(program), classify), ExecutableKind::Elf);
        EXPECT_EQ(judged, 1);
    }
}

TEST_F(KindCacheTest, AnUnwritableCacheDirectoryChangesNoAnswer) {
    // A directory below a regular file can never be made, not even by root.
    const std::string blocked = program.path + "/cache";
    KindCache unwritable(blocked, blocked + "/" + KindCacheFileName);
    EXPECT_EQ(unwritable.kindOf(mapped(program), classify), ExecutableKind::Elf);
    EXPECT_FALSE(unwritable.save());
    EXPECT_EQ(unwritable.kindOf(mapped(program), classify), ExecutableKind::Elf);
    EXPECT_EQ(judged, 1);
    EXPECT_FALSE(unwritable.save()); // still unsaved, tried again
}

// The check value of a cache file is public, so anyone can forge one that calls a library no image, which
// then vanishes from the result. Under sudo -E root's cache folder is the user's: a cache is trusted and
// written only in a folder of the caller's own, reached through no other user's link, and a cache file is
// read only when it is the caller's own and no link. What is refused is named in one line on standard error.
TEST_F(KindCacheTest, OnlyTheCallersOwnFolderAndFileAreTrustedAndWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders and files of another user are made by root";
    constexpr uid_t kOther = 65534;
    const std::string forged = KindCache::serialize({{*VersionOf(mapped(program)), ExecutableKind::Other}});
    const testing::TempDirectory top;
    const auto pathOf = [&](const std::string& name) { return (top.path() / name).string(); };
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> make;
        std::string note; // "FOLDER" stands for the cache folder
        bool saved;       // the caller's own cache file is there afterwards
    };
    const auto forge = [&](const std::string& file, uid_t owner) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << forged;
        ASSERT_EQ(::lchown(file.c_str(), owner, owner), 0);
    };
    const Case cases[] = {
        {"another user's folder",
         [&](const std::string& folder) {
             forge(folder + "/file-kinds", kOther);
             ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
         },
         "the cache folder FOLDER is not used: it belongs to user 65534, not to you; the caches are kept in "
         "memory",
         false},
        {"another user's link to a folder of the caller's",
         [&](const std::string& folder) {
             forge(pathOf("root-owned/file-kinds"), 0);
             fs::create_symlink(pathOf("root-owned"), folder);
             ASSERT_EQ(::lchown(folder.c_str(), kOther, kOther), 0);
         },
         "the cache folder FOLDER is not used: it is a symbolic link that belongs to user 65534, not to you; "
         "the caches are kept in memory",
         false},
        {"a missing folder inside another user's folder",
         [&](const std::string& folder) {
             fs::create_directories(fs::path(folder).parent_path());
             ASSERT_EQ(::chown(fs::path(folder).parent_path().c_str(), kOther, kOther), 0);
         },
         "the cache folder FOLDER is not used: it cannot be made inside " + pathOf("inside") +
             ", which belongs to user 65534, not to you; the caches are kept in memory",
         false},
        {"another user's cache file in the caller's folder",
         [&](const std::string& folder) { forge(folder + "/file-kinds", kOther); },
         "FOLDER/file-kinds is ignored: it belongs to user 65534, not to you", true},
        {"a cache file that is a link",
         [&](const std::string& folder) {
             forge(pathOf("elsewhere/forged"), 0);
             fs::create_directories(folder);
             fs::create_symlink(pathOf("elsewhere/forged"), folder + "/file-kinds");
         },
         "FOLDER/file-kinds is ignored: it is a symbolic link", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = pathOf(index == 2 ? "inside/cache" : "cache" + std::to_string(index));
        ++index;
        c.make(folder);
        std::string note = c.note;
        note.replace(note.find("FOLDER"), 6, folder);
        judged = 0;
        ::testing::internal::CaptureStderr();
        {
            KindCache refused(folder, folder + "/" + KindCacheFileName);
            EXPECT_EQ(refused.kindOf(mapped(program), classify), ExecutableKind::Elf);
            EXPECT_EQ(refused.save(), c.saved);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tambrix: " + note + "\n");
        EXPECT_EQ(judged, 1) << "judged afresh, not taken from the forged file";
        const auto contentOf = [](const std::string& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        struct stat saved {};
        if (c.saved) {
            ASSERT_EQ(::lstat((folder + "/file-kinds").c_str(), &saved), 0);
            EXPECT_TRUE(S_ISREG(saved.st_mode) && saved.st_uid == 0)
                << "the caller's own file took its place";
            EXPECT_NE(contentOf(folder + "/file-kinds"), forged);
        } else {
            EXPECT_TRUE(!fs::exists(folder) || contentOf(folder + "/file-kinds") == forged)
                << "nothing written";
        }
        for (const std::string& file : {pathOf("root-owned/file-kinds"), pathOf("elsewhere/forged")}) {
            if (fs::exists(file)) {
                EXPECT_EQ(contentOf(file), forged) << file;
            }
        }
    }
}

TEST_F(KindCacheTest, DeletedFilesAndFilesWhoseInodeMovedAreNeverCached) {
    MappedFile deleted = mapped(program);
    deleted.deleted = true;
    MappedFile moved = mapped(program);
    moved.inode += 1;
    KindCache kinds = cache();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(kinds.kindOf(deleted, classify), ExecutableKind::Elf);
        EXPECT_EQ(kinds.kindOf(moved, classify), ExecutableKind::Elf);
    }
    EXPECT_EQ(judged, 4);
    EXPECT_FALSE(VersionOf(deleted));
    EXPECT_FALSE(VersionOf(moved));
}

} // namespace
} // namespace tambrix::platform::linuxos
