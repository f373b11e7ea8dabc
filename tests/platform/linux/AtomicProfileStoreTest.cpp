#include "platform/linux/AtomicProfileStore.h"

#include "base/FileContent.h"
#include "support/ProcessGuard.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;

std::string contentOf(const std::string& path) {
    return ReadFileContent(path).value_or(std::string());
}

// Gives the callbacks the return type update works with, where a text means write this and an
// empty optional means leave the file.
std::optional<std::string> replaceWith(std::string text) {
    return text;
}

bool writeFile(AtomicProfileStore& store, const std::string& path, const std::string& text) {
    return store.update(path, [&](const std::string&) { return replaceWith(text); });
}

// Runs `check` in a child process without root's powers (as nobody when the test runs as root, so that
// permissions count) and tells whether it returned true.
template <typename Check> bool inUnprivilegedChild(Check check) {
    // The child leaves through _exit in each branch, so its copies of the parent's objects are not
    // destroyed and no further test runs in it. Failing to give up root exits with 2, a false
    // check with 1, and both make the result false, as does an end by a signal.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AtomicProfileStore, ReadsOnlyRegularFilesWithoutWaiting) {
    TempDirectory directory;
    AtomicProfileStore store;
    const std::string file = directory.write("TAMBRIX.INI", "[Init]\r\nLanguage=1\r\n");
    EXPECT_EQ(store.read(file), "[Init]\r\nLanguage=1\r\n");
    // An empty file reads as "", which is not the same as nullopt for a path that is no readable
    // regular file.
    EXPECT_EQ(store.read(directory.write("EMPTY.INI", "")), "");
    EXPECT_EQ(store.read((directory.path() / "MISSING.INI").string()), std::nullopt);
    EXPECT_EQ(store.read(directory.path().string()), std::nullopt);
    // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a read that waited would hang the test.
    const std::string fifo = (directory.path() / "FIFO.INI").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(store.read(fifo), std::nullopt);
}

TEST(AtomicProfileStore, ReplacesTheFileKeepingItsPermissions) {
    TempDirectory directory;
    AtomicProfileStore store;
    const std::string file = directory.write("TAMBRIX.INI", "old");
    ::chmod(file.c_str(), 0640);
    // 0640 differs from the 0600 that a newly made file gets, so a replacement that kept its own
    // mode would be noticed.
    const auto permissions = fs::status(file).permissions();
    std::string seen;
    EXPECT_TRUE(store.update(file, [&](const std::string& current) {
        seen = current;
        return replaceWith("new");
    }));
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(contentOf(file), "new");
    EXPECT_EQ(fs::status(file).permissions(), permissions);
    // Nothing to write leaves the file alone; no temporary file stays behind.
    EXPECT_TRUE(store.update(file, [](const std::string&) { return std::optional<std::string>(); }));
    EXPECT_EQ(contentOf(file), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1);
}

TEST(AtomicProfileStore, MakesAMissingDirectoryAndFile) {
    TempDirectory directory;
    AtomicProfileStore store;
    const std::string file = (directory.path() / "config" / "tambrix" / "TAMBRIX.INI").string();
    EXPECT_TRUE(writeFile(store, file, "[Init]\n"));
    EXPECT_EQ(contentOf(file), "[Init]\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(directory.path() / "config" / "tambrix").permissions(), fs::perms::owner_all);
}

TEST(AtomicProfileStore, FollowsASymbolicLink) {
    TempDirectory directory;
    AtomicProfileStore store;
    const std::string target = directory.write("dotfiles/TAMBRIX.INI", "old");
    const std::string link = (directory.path() / "TAMBRIX.INI").string();
    fs::create_symlink(target, link);
    EXPECT_TRUE(writeFile(store, link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(target), "new");

    // A link to a file that does not exist yet: the file is made where the link points.
    const std::string dangling = (directory.path() / "NEW.INI").string();
    // The target is relative and counts from the directory that holds the link, not from the
    // current directory of the test.
    fs::create_symlink("dotfiles/NEW.INI", dangling);
    EXPECT_TRUE(writeFile(store, dangling, "[Init]\n"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(contentOf((directory.path() / "dotfiles" / "NEW.INI").string()), "[Init]\n");

    // A loop of links is no file to write.
    const std::string loop = (directory.path() / "LOOP.INI").string();
    fs::create_symlink("LOOP.INI", loop);
    EXPECT_FALSE(writeFile(store, loop, "new"));
    EXPECT_TRUE(fs::is_symlink(loop));
}

TEST(AtomicProfileStore, OnlyTheCallersOwnFileIsWrittenAndOnlyWithItsOwnersWriteBitAlsoForRoot) {
    TempDirectory directory;
    AtomicProfileStore store;
    const uid_t me = ::geteuid();
    const gid_t myGroup = ::getegid();
    constexpr uid_t other = 65534; // nobody
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool written;
    } cases[] = {
        {"own, read-only", me, myGroup, 0444, false},
        {"own, owner may write", me, myGroup, 0644, true},
        {"own, only group and others may write", me, myGroup, 0466, false},
        // Another user's file is never written, whatever its mode allows: as root under sudo -E, the
        // settings would otherwise go into a file of the user's (or, through it, of anyone's).
        {"another's, in my group, group may write", other, myGroup, 0464, false},
        {"another's, in my group, only others may write", other, myGroup, 0446, false},
        {"another's, others may write", other, other, 0646, false},
        {"another's, others may not write", other, other, 0664, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = directory.write(std::string(c.name) + ".INI", "old");
        if ((c.owner != me || c.group != myGroup) && ::chown(file.c_str(), c.owner, c.group) != 0) {
            std::cout << "skipped (needs root to give the file away): " << c.name << '\n';
            continue;
        }
        ::chmod(file.c_str(), c.mode);
        EXPECT_EQ(writeFile(store, file, "new"), c.written);
        EXPECT_EQ(contentOf(file), c.written ? "new" : "old");
        if (!c.written) {
            EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(c.mode));
        }
    }
}

// Root with another user's HOME (sudo -E, su -m) must not write its settings into that user's files, nor
// through that user's links into a file of root's: such a settings file is left as it is, one line on
// standard error names it, and whatever the link points at stays unchanged. The caller's own link is
// followed as before.
TEST(AtomicProfileStore, WritesNothingOfAnotherUsersAndNothingThroughTheirLinks) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders, files and links of another user are made by root";
    constexpr uid_t kOther = 65534;
    TempDirectory directory;
    const auto pathOf = [&](const std::string& name) { return (directory.path() / name).string(); };
    const std::string secret = directory.write("root/secret", "root's own");
    ::chmod(secret.c_str(), 0600);
    const auto giveAway = [](const std::string& path) {
        ASSERT_EQ(::lchown(path.c_str(), kOther, kOther), 0);
    };
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> make;
        std::string note; // FOLDER stands for the settings folder
    } cases[] = {
        {"another user's folder",
         [&](const std::string& folder) {
             fs::create_directories(folder);
             giveAway(folder);
         },
         "the settings are not saved: FOLDER belongs to user 65534, not to you"},
        {"another user's file in the caller's folder",
         [&](const std::string& folder) { giveAway(directory.write(folder + "/TAMBRIX.INI", "old")); },
         "the settings are not saved: FOLDER/TAMBRIX.INI belongs to user 65534, not to you"},
        {"another user's link to a file of root's",
         [&](const std::string& folder) {
             fs::create_directories(folder);
             fs::create_symlink(secret, folder + "/TAMBRIX.INI");
             giveAway(folder + "/TAMBRIX.INI");
         },
         "the settings are not saved: FOLDER/TAMBRIX.INI is a symbolic link that belongs to user 65534, not "
         "to "
         "you"},
        {"another user's link to a folder of root's",
         [&](const std::string& folder) {
             fs::create_directories(fs::path(folder).parent_path());
             fs::create_symlink(pathOf("root"), folder);
             giveAway(folder);
         },
         "the settings are not saved: FOLDER is a symbolic link that belongs to user 65534, not to you"},
        {"a missing folder inside another user's folder",
         [&](const std::string& folder) {
             fs::create_directories(fs::path(folder).parent_path());
             giveAway(fs::path(folder).parent_path().string());
         },
         "the settings are not saved: FOLDER cannot be made inside PARENT, which belongs to user 65534, not "
         "to you"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = pathOf("home" + std::to_string(++index) + "/tambrix");
        c.make(folder);
        std::string note = c.note;
        note.replace(note.find("FOLDER"), 6, folder);
        if (const std::size_t at = note.find("PARENT"); at != std::string::npos)
            note.replace(at, 6, fs::path(folder).parent_path().string());
        AtomicProfileStore store;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(writeFile(store, folder + "/TAMBRIX.INI", "[Init]\r\nLanguage=2\r\n"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tambrix: " + note + "\n");
        EXPECT_EQ(contentOf(secret), "root's own");
        EXPECT_FALSE(fs::exists(pathOf("root/TAMBRIX.INI")));
        EXPECT_NE(contentOf(folder + "/TAMBRIX.INI"), "[Init]\r\nLanguage=2\r\n");
    }
}

TEST(AtomicProfileStore, LeavesWhatItCannotWrite) {
    TempDirectory directory;
    AtomicProfileStore store;
    // A directory where the file belongs, a path through a file, a file too large to take.
    fs::create_directory(directory.path() / "TAMBRIX.INI");
    EXPECT_FALSE(writeFile(store, (directory.path() / "TAMBRIX.INI").string(), "new"));
    EXPECT_TRUE(fs::is_directory(directory.path() / "TAMBRIX.INI"));
    const std::string plain = directory.write("plain", "x");
    EXPECT_FALSE(writeFile(store, plain + "/TAMBRIX.INI", "new"));
    const std::string large = directory.write("LARGE.INI", "");
    // Growing the file by resize sets its size without writing that much data. One byte above the
    // limit is the smallest size that must be refused.
    fs::resize_file(large, AtomicProfileStore::MaxFileBytes + 1);
    EXPECT_FALSE(writeFile(store, large, "new"));
    EXPECT_EQ(fs::file_size(large), AtomicProfileStore::MaxFileBytes + 1);
    EXPECT_EQ(store.read(large), std::nullopt);

    // A read-only file, a file that cannot be read and a directory that cannot be written to.
    ::chmod(directory.path().c_str(), 0777);
    // The directory has just been opened to everyone, so the child may create files in it, and the
    // refusals come from the modes of the files themselves.
    const std::string readOnly = directory.write("READONLY.INI", "old");
    ::chmod(readOnly.c_str(), 0444);
    const std::string unreadable = directory.write("UNREADABLE.INI", "old");
    ::chmod(unreadable.c_str(), 0222);
    // Here it is the other way round: anyone may write the file, but no new file can be made in
    // its directory.
    const std::string locked = directory.write("locked/TAMBRIX.INI", "old");
    ::chmod(locked.c_str(), 0666);
    ::chmod((directory.path() / "locked").c_str(), 0555);
    EXPECT_TRUE(inUnprivilegedChild([&] {
        AtomicProfileStore unprivileged;
        return !writeFile(unprivileged, readOnly, "new") && !unprivileged.read(unreadable) &&
               !writeFile(unprivileged, unreadable, "new") && !writeFile(unprivileged, locked, "new");
    }));
    EXPECT_EQ(contentOf(readOnly), "old");
    EXPECT_EQ(contentOf(locked), "old");
    ::chmod(unreadable.c_str(), 0644);
    // Mode 0222 would keep the test itself from reading the file when it does not run as root,
    // hence the chmod before this.
    EXPECT_EQ(contentOf(unreadable), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path() / "locked"), fs::directory_iterator()),
              1);
}

// True when a writer is inside a write of `name` in `folder`: it holds one of its temporary files locked,
// which it does from the moment it makes it until it has renamed it over the file.
bool AWriteIsUnderWay(const fs::path& folder, const std::string& name) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("." + name + "-"))
            continue;
        const int temporary = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (temporary < 0)
            continue;
        const bool held = ::flock(temporary, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(temporary);
        if (held)
            return true;
    }
    return false;
}

TEST(AtomicProfileStore, AWriterKilledMidwayLeavesAWholeFile) {
    TempDirectory directory;
    const std::string file = (directory.path() / "TAMBRIX.INI").string();
    // Large contents, so that a writer spends most of its time inside a write.
    const std::string first(4 << 20, 'a');
    const std::string second(3 << 20, 'b');
    AtomicProfileStore store;
    ASSERT_TRUE(writeFile(store, file, first));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        testing::ProcessGuard writer(::fork());
        if (writer.pid() == 0) {
            AtomicProfileStore childStore;
            for (int i = 0;; ++i)
                writeFile(childStore, file, i % 2 ? first : second);
        }
        // The writer is stopped until it is caught inside a write, and killed there.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool inAWrite = false;
        while (!inAWrite && std::chrono::steady_clock::now() < giveUp) {
            ASSERT_TRUE(writer.signal(SIGSTOP));
            int status = 0;
            ASSERT_EQ(::waitpid(writer.pid(), &status, WUNTRACED), writer.pid());
            ASSERT_TRUE(WIFSTOPPED(status));
            inAWrite = AWriteIsUnderWay(directory.path(), "TAMBRIX.INI");
            if (!inAWrite) {
                ASSERT_TRUE(writer.signal(SIGCONT));
                std::this_thread::yield();
            }
        }
        ASSERT_TRUE(inAWrite) << "the writer was never caught inside a write";
        ASSERT_TRUE(writer.signal(SIGKILL));
        ::waitpid(writer.pid(), nullptr, 0);
        writer.own(0);
        const std::string now = contentOf(file);
        EXPECT_TRUE(now == first || now == second) << now.size() << " bytes";
    }
    // The next write clears what the killed writers left behind.
    ASSERT_TRUE(writeFile(store, file, "[Init]\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1);
}

TEST(AtomicProfileStore, TwoWritersAtOnceTakeTurns) {
    TempDirectory directory;
    const std::string file = directory.write("TAMBRIX.INI", "");
    // Each writer appends its own line many times; taking turns, none of the lines is lost.
    constexpr int Rounds = 50;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        // Each child has a store of its own, so the turns must hold between processes and not just
        // within one object.
        if (writers[w] == 0) {
            AtomicProfileStore store;
            for (int i = 0; i < Rounds; ++i)
                store.update(file, [&](const std::string& current) {
                    return replaceWith(current + std::to_string(w) + "\n");
                });
            ::_exit(0);
        }
    }
    for (pid_t writer : writers)
        ::waitpid(writer, nullptr, 0);
    const std::string result = contentOf(file);
    // A line holds nothing but its writer's number, so counting the digit counts the lines. Had
    // both writers started from the same content, the later one would have dropped the other's
    // line and a count would fall short of 50.
    EXPECT_EQ(std::count(result.begin(), result.end(), '0'), Rounds);
    EXPECT_EQ(std::count(result.begin(), result.end(), '1'), Rounds);
}

} // namespace
} // namespace tambrix::platform::linuxos
