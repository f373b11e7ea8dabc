#include "platform/linux/DatabaseFileIo.h"

#include "platform/linux/FileDescriptor.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tambrix::platform::linuxos::detail {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// A write killed in the middle leaves its temporary file behind (a whole package index, megabytes); the
// next write of the same file removes it, but not the temporary file of a writer still at work (it holds a
// lock on it) nor anything that is not a temporary file of that target.
TEST(WriteAtomically, RemovesTheTemporaryFilesThatKilledWritersLeft) {
    const testing::TempDirectory temporary;
    const fs::path directory = temporary.path() / "cache";
    const std::string target = (directory / "dpkg-0123456789abcdef.index").string();
    const std::string stale = ".dpkg-0123456789abcdef.index-";
    temporary.write("cache/" + stale + "a1B2c3", std::string(100000, 'x'));
    temporary.write("cache/" + stale + "Zz09zZ", "");
    temporary.write("cache/" + stale + "inWork", "being written");
    temporary.write("cache/" + stale + "abcdefg", "seven characters: not a temporary file");
    temporary.write("cache/.file-kinds-a1B2c3", "another target's");
    temporary.write("cache/dpkg-0123456789abcdef.index-a1B2c3", "no leading dot");
    fs::create_directory(directory / (stale + "subdir"));
    fs::create_symlink(directory / (stale + "inWork"), directory / (stale + "linked"));
    const FileDescriptor writerAtWork(::open((directory / (stale + "inWork")).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writerAtWork.get(), LOCK_EX | LOCK_NB), 0);

    std::string why;
    const std::optional<OwnedFolder> folder = OwnedFolder::open(directory.string(), false, why);
    ASSERT_TRUE(folder) << why;
    ASSERT_TRUE(writeAtomically(*folder, "dpkg-0123456789abcdef.index", "index"));
    EXPECT_EQ(namesIn(directory),
              (std::set<std::string>{"dpkg-0123456789abcdef.index", stale + "inWork", stale + "abcdefg",
                                     ".file-kinds-a1B2c3", "dpkg-0123456789abcdef.index-a1B2c3",
                                     stale + "subdir", stale + "linked"}));
    std::ifstream written(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "index");
}

} // namespace
} // namespace tambrix::platform::linuxos::detail
