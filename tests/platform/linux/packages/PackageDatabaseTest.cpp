/*
 * Checks that file paths are matched to the dpkg package that owns them, that the answers stay
 * right with no index, a new one or a kept one, and that version data made from a package can be
 * queried back. Most tests build a small dpkg database and a file system beside it in a temporary
 * folder, change or damage something there, then open a new PackageDatabase and compare its
 * answers with a table of expected owners. Because each new object starts with nothing in memory,
 * what it knows must come from the dpkg files or from an index an earlier object left in the cache
 * folder. The order is therefore fixed: leave an index, change the files, open another database,
 * look up. The last test does the same against the machine's own dpkg database and skips itself
 * where there is none.
 */
#include "platform/linux/packages/PackageDatabase.h"
#include "platform/linux/packages/PackageVersionData.h"

#include "base/FileContent.h"
#include "formats/VerQueryValue.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so a test can write into a folder the fixture never created,
// such as updates/. An existing file is truncated and rewritten in place, so it stays the same
// inode, unlike with replaceFile.
void writeFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// An unreadable file gives an empty string, so a comparison with expected content fails as an
// ordinary mismatch.
std::string readFile(const fs::path& path) {
    return ReadFileContent(path).value_or(std::string());
}

// Replaces a file the way dpkg does: a new file written beside it and renamed over it.
void replaceFile(const fs::path& path, std::string_view content) {
    // The new file lies in the same folder as the old one, which keeps the rename within one file
    // system. The path then names a different inode, and a reader sees either the whole old
    // content or the whole new one.
    const fs::path fresh = path.string() + "-new";
    writeFile(fresh, content);
    fs::rename(fresh, path);
}

// The same count and seed give the same bytes on each run, since the standard fixes the output of
// mt19937. A failure on random input can thus be repeated; cases that need different bytes pass
// different seeds.
std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The stanzas differ in their state: installed (also when on hold) and triggers-pending packages
// are expected to own files, while config-files, half-installed and not-installed ones are not.
// The amd64 stanza of libc6 must stay ahead of the i386 one, because the first record keeps a file
// both list. Tests also search this text for "Version: 1.2.3-1" and "Architecture: i386", which
// must each keep occurring once.
const char* const FixtureStatus = R"(Package: libc6
Status: install ok installed
Priority: optional
Architecture: amd64
Multi-Arch: same
Version: 2.36-9+deb12u4
Description: GNU C Library: Shared libraries
 Contains the standard libraries that are used by nearly all programs on
 .
 the system.

Package: libc6
Status: install ok installed
Architecture: i386
Multi-Arch: same
Version: 2.36-9+deb12u4

Package: libfoo1
Status: install ok installed
Architecture: amd64
Version: 1.2.3-1

Package: tool
Status: hold ok installed
Architecture: all
Version: 0.9

Package: libtrig1
Status: install ok triggers-pending
Architecture: amd64
Version: 4.0-2

Package: libold1
Status: deinstall ok config-files
Architecture: amd64
Config-Version: 0.1-1

Package: libhalf1
Status: install reinstreq half-installed
Architecture: amd64
Version: 3.0-1

Package: libgone1
Status: purge ok not-installed
Architecture: amd64
)";

// A small dpkg database and the usr-merged file system it describes:
//   <dir>/dpkg/{status,info/*.list}
//   <dir>/root/{bin,lib} -> usr/...; <dir>/root/usr/lib/{x86_64,i386}-linux-gnu/...
struct Fixture {
    // Must stay the first member: the three paths below are initialised from it, and members are
    // initialised in the order of their declaration.
    testing::TempDirectory dir;
    fs::path dpkg = dir.path() / "dpkg";
    fs::path root = dir.path() / "root";
    fs::path cache = dir.path() / "cache";

    // Leaves the cache folder uncreated, so a database opened with a cache has to make the folder
    // itself.
    Fixture() {
        writeFile(dpkg / "status", FixtureStatus);
        // libc6:amd64 lists the unmerged spelling, libc6:i386 the merged one.
        writeFile(dpkg / "info/libc6:amd64.list", "/.\n/lib\n/lib/x86_64-linux-gnu\n"
                                                  "/lib/x86_64-linux-gnu/libc.so.6\n"
                                                  "/usr/share/doc/libc6/copyright\n");
        // The two libc6 records are Multi-Arch: same, so their list files carry the architecture
        // in the name; the other packages use the bare name.
        writeFile(dpkg / "info/libc6:i386.list", "/usr/lib/i386-linux-gnu/libc.so.6\n"
                                                 "/usr/share/doc/libc6/copyright\n");
        writeFile(dpkg / "info/libfoo1.list", "/.\n/usr\n/usr/lib\n/usr/lib/x86_64-linux-gnu\n"
                                              "/usr/lib/x86_64-linux-gnu/libfoo.so.1.2.3\n"
                                              "/usr/lib/x86_64-linux-gnu/libfoo.so.1\n");
        writeFile(dpkg / "info/tool.list", "/bin/tool\n");
        writeFile(dpkg / "info/libtrig1.list", "/usr/lib/x86_64-linux-gnu/libtrig.so.1\n");
        // This package and libhalf1 have both a list and a real file on disk, so a lookup that
        // finds no owner for them can be put down to their state in the status file and not to a
        // missing file.
        writeFile(dpkg / "info/libold1.list", "/usr/lib/x86_64-linux-gnu/libold.so.1\n");
        writeFile(dpkg / "info/libhalf1.list", "/usr/lib/x86_64-linux-gnu/libhalf.so.3\n");

        const fs::path lib = root / "usr/lib/x86_64-linux-gnu";
        // The literal is split after \x7F because a hex escape takes as many hex digits as follow,
        // and the E of ELF would be read as one of them. libnobody.so.1 is created here but stands
        // in no list.
        for (const char* name : {"libc.so.6", "libfoo.so.1.2.3", "libtrig.so.1", "libold.so.1",
                                 "libhalf.so.3", "libnobody.so.1"})
            writeFile(lib / name, "\x7F"
                                  "ELF");
        writeFile(root / "usr/lib/i386-linux-gnu/libc.so.6", "\x7F"
                                                             "ELF");
        writeFile(root / "usr/bin/tool", "\x7F"
                                         "ELF");
        writeFile(root / "usr/share/doc/libc6/copyright", "text");
        // The target is relative to the folder that holds the link, so this leads to usr/lib under
        // the fixture's root and not to that of the machine.
        fs::create_symlink("usr/lib", root / "lib");
        fs::create_symlink("usr/bin", root / "bin");
        fs::create_symlink("libfoo.so.1.2.3", lib / "libfoo.so.1");
        fs::create_symlink("libfoo.so.1.2.3", lib / "libalias.so"); // listed by nobody
        // The kernel would follow this target from the machine's real root. To reach the fixture's
        // file, the lookup has to restart at the fixture's root and then pass through the lib link
        // there as well.
        fs::create_symlink("/lib/x86_64-linux-gnu/libfoo.so.1.2.3",
                           lib / "libabs.so"); // absolute: under root
        // A link to itself never resolves, so following links needs a bound; the lookup through it
        // expects no owner.
        fs::create_symlink("loop", root / "loop");
    }

    // Each call gives a new object over the same folders, so a second call shows what survives on
    // disk. With withCache false no index is kept.
    PackageDatabase database(bool withCache = true) const {
        return PackageDatabase(dpkg.string(), root.string(), withCache ? cache.string() : std::string());
    }

    // The index files in the cache directory.
    std::vector<fs::path> indexFiles() const {
        // Takes in whatever lies in the cache folder, so a count of 1 also shows that no temporary
        // file was left behind. A folder that does not exist gives an empty list, because the
        // error code keeps the iterator from throwing. The order is unspecified, which is why
        // tests check for a count of 1 before they use front().
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(cache, ignored))
            files.push_back(entry.path());
        return files;
    }
};

// These expected owners must repeat the name, architecture and version in FixtureStatus exactly,
// as describe() compares them as text.
const PackageFacts LibcAmd64{"libc6", "amd64", "2.36-9+deb12u4"};
const PackageFacts LibcI386{"libc6", "i386", "2.36-9+deb12u4"};
const PackageFacts LibFoo{"libfoo1", "amd64", "1.2.3-1"};
const PackageFacts Tool{"tool", "all", "0.9"};
const PackageFacts LibTrig{"libtrig1", "amd64", "4.0-2"};

// One path to ask for and the owner expected; nullopt means that no package may be named.
struct Lookup {
    std::string path;
    std::optional<PackageFacts> owner;
};

// Turns an owner into text so that a failed comparison prints readably, for example "libc6:amd64
// 2.36-9+deb12u4". A package always has a colon in its text, so "(none)" cannot be mistaken for
// one.
std::string describe(const std::optional<PackageFacts>& facts) {
    return facts ? facts->name + ":" + facts->architecture + " " + facts->version : "(none)";
}

// Asks one object for all the paths in turn, so later lookups also run on a database that has
// already answered others. EXPECT lets the rest of the table run after a mismatch, and the trace
// names the path that failed.
void expectLookups(PackageDatabase& database, const std::vector<Lookup>& lookups) {
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.path);
        EXPECT_EQ(describe(database.ownerOf(lookup.path)), describe(lookup.owner));
    }
}

// Valid for the undamaged fixture, and used wherever a test expects full answers. For example,
// /lib/x86_64-linux-gnu/libalias.so goes through lib to usr/lib, then through the alias to
// libfoo.so.1.2.3, which the list of libfoo1 contains, so the owner is libfoo1 although no list
// names the alias.
const std::vector<Lookup> FixtureLookups = {
    {"/lib/x86_64-linux-gnu/libc.so.6", LibcAmd64},     // listed and looked up unmerged
    {"/usr/lib/x86_64-linux-gnu/libc.so.6", LibcAmd64}, // listed unmerged, looked up merged
    {"/lib/i386-linux-gnu/libc.so.6", LibcI386},        // listed merged, looked up unmerged
    {"/usr/lib/i386-linux-gnu/libc.so.6", LibcI386},
    {"/usr/lib/x86_64-linux-gnu/libfoo.so.1", LibFoo}, // a listed link
    {"/lib/x86_64-linux-gnu/libfoo.so.1.2.3", LibFoo}, // a plain file through the /lib link
    {"/lib/x86_64-linux-gnu/libalias.so", LibFoo},     // an unlisted link to a listed file
    {"/usr/lib/x86_64-linux-gnu/libabs.so", LibFoo},   // an absolute link, followed under the root
    {"/usr/lib/x86_64-linux-gnu/../x86_64-linux-gnu/./libc.so.6", LibcAmd64},
    {"//usr//lib/x86_64-linux-gnu/libc.so.6", LibcAmd64},
    {"/usr/bin/tool", Tool}, // Architecture: all, listed as /bin/tool
    {"/usr/lib/x86_64-linux-gnu/libtrig.so.1", LibTrig},
    {"/usr/share/doc/libc6/copyright", LibcAmd64}, // listed by both architectures: the first record keeps it
    {"/usr/lib/x86_64-linux-gnu/libold.so.1", std::nullopt},    // config-files only
    {"/usr/lib/x86_64-linux-gnu/libhalf.so.3", std::nullopt},   // half-installed
    {"/usr/lib/x86_64-linux-gnu/libnobody.so.1", std::nullopt}, // exists, listed by nobody
    {"/usr/lib/x86_64-linux-gnu/libmissing.so", std::nullopt},
    {"/usr/lib/x86_64-linux-gnu", std::nullopt}, // directories have no owner
    {"/lib", std::nullopt},
    {"/", std::nullopt},
    {"/loop/libc.so.6", std::nullopt}, // a link that points to itself
    {"lib/x86_64-linux-gnu/libc.so.6", std::nullopt},
    {"", std::nullopt},
};

// ---------------------------------------------------------------------------------------------------------

enum class CacheUse { None, Cold, Warm };

class PackageDatabaseLookup : public ::testing::TestWithParam<CacheUse> {};

TEST_P(PackageDatabaseLookup, FindsOwnersAcrossMergedPathsAndArchitectures) {
    Fixture fixture;
    // Only the warm case starts with an index: a first database answers one lookup and leaves it
    // behind. The check on the count makes sure the case does not quietly turn into a cold one.
    if (GetParam() == CacheUse::Warm) {
        auto first = fixture.database();
        ASSERT_TRUE(first.ownerOf("/usr/lib/x86_64-linux-gnu/libc.so.6"));
        ASSERT_EQ(fixture.indexFiles().size(), 1u);
    }
    auto database = fixture.database(GetParam() != CacheUse::None);
    expectLookups(database, FixtureLookups);
    // In the warm case the count of 1 also shows that the second database added no file of its own
    // beside the index it found.
    EXPECT_EQ(fixture.indexFiles().size(), GetParam() == CacheUse::None ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(CacheUses, PackageDatabaseLookup,
                         ::testing::Values(CacheUse::None, CacheUse::Cold, CacheUse::Warm),
                         [](const ::testing::TestParamInfo<CacheUse>& row) {
                             switch (row.param) {
                             case CacheUse::None:
                                 return "WithoutCache";
                             case CacheUse::Cold:
                                 return "BuildingCache";
                             case CacheUse::Warm:
                                 return "FromCache";
                             }
                             // Not reached for the three values above; it gives the function a
                             // result on every path.
                             return "";
                         });

TEST(PackageDatabaseTest, AnswersFromTheIndexWhileTheDatabaseIsUnchanged) {
    Fixture fixture;
    ASSERT_EQ(fixture.database().ownerOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), LibFoo);

    // Take the list away but give info/ its old modification time back: only the index still knows.
    struct stat before {};
    // The times have to be taken before the list is removed, because removing an entry changes the
    // folder's modification time.
    ASSERT_EQ(::stat((fixture.dpkg / "info").c_str(), &before), 0);
    fs::remove(fixture.dpkg / "info/libfoo1.list");
    // utimensat expects the access time first and the modification time second, both with their
    // nanoseconds, so the restored time matches exactly. The call still moves the folder's change
    // time, so the test passes only if the index does not depend on that.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (fixture.dpkg / "info").c_str(), times, 0), 0);

    EXPECT_EQ(fixture.database().ownerOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), LibFoo);
    // Without the index the list is really read, and it is gone. This shows that the answer just
    // before came from the index.
    EXPECT_EQ(fixture.database(false).ownerOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"), std::nullopt);
}

TEST(PackageDatabaseTest, RebuildsTheIndexWhenTheDatabaseChanges) {
    Fixture fixture;
    auto original = fixture.database();
    expectLookups(original, FixtureLookups);

    // An upgrade of libfoo1 and the removal of libc6:i386, written as dpkg writes the status file.
    std::string status = FixtureStatus;
    // The old text is 16 characters long and so is the new one, so the only change to the status
    // is the version and its length stays the same. An index that compared sizes alone would miss
    // it.
    status.replace(status.find("Version: 1.2.3-1"), 16, "Version: 1.2.4-1");
    // The status line is the same in several stanzas, so the search goes backwards from the
    // architecture that occurs once. That finds the nearest "install ok installed" (20 characters)
    // before it, which belongs to libc6:i386.
    const std::size_t i386 = status.find("Architecture: i386");
    status.replace(status.rfind("install ok installed", i386), 20, "deinstall ok config-files");
    replaceFile(fixture.dpkg / "status", status);
    auto upgraded = fixture.database();
    expectLookups(upgraded,
                  {{"/usr/lib/x86_64-linux-gnu/libfoo.so.1", PackageFacts{"libfoo1", "amd64", "1.2.4-1"}},
                   {"/usr/lib/i386-linux-gnu/libc.so.6", std::nullopt},
                   {"/usr/share/doc/libc6/copyright", LibcAmd64}});

    // A journal entry that dpkg has not folded into the status file yet overrides the status record.
    writeFile(fixture.dpkg / "updates/0000", "Package: libfoo1\nStatus: install ok unpacked\n"
                                             "Architecture: amd64\nVersion: 1.3.0-1\n");
    auto journalled = fixture.database();
    EXPECT_EQ(journalled.ownerOf("/usr/lib/x86_64-linux-gnu/libfoo.so.1"),
              (PackageFacts{"libfoo1", "amd64", "1.3.0-1"}));

    // A new package with its list, as an installation leaves them.
    writeFile(fixture.dpkg / "info/libnobody1.list", "/usr/lib/x86_64-linux-gnu/libnobody.so.1\n");
    // The status text ends with a single newline, so the leading newline here makes the blank line
    // that separates the new stanza from the last one. The journal entry from the step before is
    // still there, but it concerns libfoo1 alone.
    replaceFile(fixture.dpkg / "status",
                status +
                    "\nPackage: libnobody1\nStatus: install ok installed\nArchitecture: amd64\nVersion: 7\n");
    auto installed = fixture.database();
    EXPECT_EQ(installed.ownerOf("/lib/x86_64-linux-gnu/libnobody.so.1"),
              (PackageFacts{"libnobody1", "amd64", "7"}));
    // Four databases with different content have used this cache by now, so a rebuilt index must
    // replace the old one and not pile up beside it.
    EXPECT_EQ(fixture.indexFiles().size(), 1u);
}

// ---------------------------------------------------------------------------------------------------------

struct DamagedDatabase {
    // One way to spoil a fresh fixture, with the answers that must still come out. The name also
    // becomes part of the test's name, so two entries may not turn into the same one.
    const char* name;
    std::function<void(Fixture&)> damage;
    std::vector<Lookup> lookups;
};

// These two must stay above the table that copies them: objects in one file are initialised in the
// order of their definitions, and the table would otherwise copy strings that are not yet built.
const std::string Libc = "/usr/lib/x86_64-linux-gnu/libc.so.6";
const std::string Foo = "/usr/lib/x86_64-linux-gnu/libfoo.so.1";

// Each entry lists the owners that can still be known along with those that are lost, so damage to
// one package must not cost another its files.
const std::vector<DamagedDatabase> DamagedDatabases = {
    {"status missing", [](Fixture& f) { fs::remove(f.dpkg / "status"); }, {{Libc, std::nullopt}}},
    {"status is a directory",
     [](Fixture& f) {
         fs::remove(f.dpkg / "status");
         fs::create_directory(f.dpkg / "status");
     },
     {{Libc, std::nullopt}}},
    {"database missing", [](Fixture& f) { fs::remove_all(f.dpkg); }, {{Libc, std::nullopt}}},
    {"status truncated inside a stanza",
     [](Fixture& f) {
         const std::string status = FixtureStatus;
         // The 9 characters kept are "Version: " without its value. The libfoo1 stanza thus ends
         // with no version and gives no owner, while the libc6 stanzas before it are whole.
         writeFile(f.dpkg / "status", status.substr(0, status.find("Version: 1.2.3-1") + 9));
     },
     {{Libc, LibcAmd64}, {Foo, std::nullopt}}},
    {"status of random bytes",
     [](Fixture& f) { writeFile(f.dpkg / "status", randomBytes(4096, 1)); },
     {{Libc, std::nullopt}, {Foo, std::nullopt}}},
    {"status with random bytes before a stanza",
     [](Fixture& f) { writeFile(f.dpkg / "status", randomBytes(2048, 2) + "\n\n" + FixtureStatus); },
     {{Foo, LibFoo}}},
    {"stanzas without fields or values",
     [](Fixture& f) {
         // A line that begins with a space continues the field before it, so " Package: libfoo1"
         // names no package here. The next stanzas have empty values or no package at all, and the
         // real ones after them must still be read.
         writeFile(f.dpkg / "status",
                   std::string("\n\n \n:\n: value\nno colon here\n Package: libfoo1\n\n"
                               "Package:\nStatus:\nVersion:\n\nStatus: install ok installed\n\n") +
                       FixtureStatus);
     },
     {{Libc, LibcAmd64}, {Foo, LibFoo}}},
    {"status without a final newline",
     [](Fixture& f) {
         writeFile(f.dpkg / "status", "Package: libfoo1\nStatus: install ok installed\nArchitecture: amd64\n"
                                      "Version: 1.2.3-1");
     },
     {{Foo, LibFoo}, {Libc, std::nullopt}}},
    {"status with CRLF line ends",
     [](Fixture& f) {
         // A carriage return left in a value would give the version "1.2.3-1\r", which does not
         // match the expected owner.
         writeFile(f.dpkg / "status",
                   "Package: libfoo1\r\nStatus: install ok installed\r\nArchitecture: amd64\r\n"
                   "Version: 1.2.3-1\r\n\r\n");
     },
     {{Foo, LibFoo}}},
    {"package name that climbs out of info/",
     [](Fixture& f) {
         writeFile(f.dpkg / "status", "Package: ../evil\nStatus: install ok installed\nArchitecture: amd64\n"
                                      "Version: 1\n");
         // Joined to info/ without a check, the name would lead to info/../evil.list, which is
         // this file. It lists a library that exists, so an owner would appear if the name were
         // followed.
         writeFile(f.dpkg / "evil.list", "/usr/lib/x86_64-linux-gnu/libnobody.so.1\n");
     },
     {{"/usr/lib/x86_64-linux-gnu/libnobody.so.1", std::nullopt}}},
    {"list file missing",
     [](Fixture& f) { fs::remove(f.dpkg / "info/libfoo1.list"); },
     {{Foo, std::nullopt}, {Libc, LibcAmd64}}},
    {"list file is a directory",
     [](Fixture& f) {
         fs::remove(f.dpkg / "info/libfoo1.list");
         fs::create_directory(f.dpkg / "info/libfoo1.list");
     },
     {{Foo, std::nullopt}, {Libc, LibcAmd64}}},
    {"list file is a FIFO",
     [](Fixture& f) {
         fs::remove(f.dpkg / "info/libfoo1.list");
         // Opening a FIFO for reading normally waits for a writer, and none ever comes, so a plain
         // open of this list would hang the test. The ASSERT returns only from this lambda, not
         // from the test.
         ASSERT_EQ(::mkfifo((f.dpkg / "info/libfoo1.list").c_str(), 0600), 0);
     },
     {{Foo, std::nullopt}, {Libc, LibcAmd64}}},
    {"list file of random bytes around a listed path",
     [](Fixture& f) {
         // The first path has a line of its own between the random blocks; the second ends the
         // file without a newline.
         writeFile(f.dpkg / "info/libfoo1.list",
                   randomBytes(3000, 3) + "\n/usr/lib/x86_64-linux-gnu/libfoo.so.1\n" + randomBytes(3000, 4) +
                       "\n/usr/lib/x86_64-linux-gnu/libfoo.so.1.2.3");
     },
     {{Foo, LibFoo}, {"/usr/lib/x86_64-linux-gnu/libalias.so", LibFoo}, {Libc, LibcAmd64}}},
    {"list file of odd lines",
     [](Fixture& f) {
         // A ".." at the root stays at the root, so the long climbing line still names the
         // libfoo.so.1 that is looked up. The lines that name directories must not make the
         // package an owner of /usr or /usr/lib. The explicit length 5 keeps the zero byte in the
         // last line; without it the string would end after "/x".
         writeFile(f.dpkg / "info/libfoo1.list",
                   "\n\nrelative/path\n/\n//\n/usr/lib/\n/usr/lib/.\n/usr/lib/..\n"
                   "/../../../../usr/lib/x86_64-linux-gnu/libfoo.so.1\n" +
                       std::string("/x\0y\n", 5));
     },
     {{Foo, LibFoo}, {"/usr/lib", std::nullopt}, {"/usr", std::nullopt}}},
    {"info directory missing",
     [](Fixture& f) { fs::remove_all(f.dpkg / "info"); },
     {{Libc, std::nullopt}, {Foo, std::nullopt}}},
    {"journal entry of random bytes",
     [](Fixture& f) { writeFile(f.dpkg / "updates/0001", randomBytes(500, 5)); },
     {{Foo, LibFoo}}},
};

class PackageDatabaseDamaged : public ::testing::TestWithParam<DamagedDatabase> {};

TEST_P(PackageDatabaseDamaged, GivesWhatCanStillBeKnownAndNeverFails) {
    Fixture fixture;
    // The damage comes before any database is opened, so the index of the second round is built
    // from the damaged files, and the third round must repeat its answers.
    GetParam().damage(fixture);
    for (bool withCache : {false, true, true}) { // without index, building it, from it
        SCOPED_TRACE(withCache ? "with index" : "without index");
        auto database = fixture.database(withCache);
        expectLookups(database, GetParam().lookups);
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, PackageDatabaseDamaged, ::testing::ValuesIn(DamagedDatabases),
                         [](const ::testing::TestParamInfo<DamagedDatabase>& row) {
                             // Test names may hold only letters, digits and underscores, so "list
                             // file is a FIFO" becomes "list_file_is_a_FIFO".
                             std::string name;
                             for (const char c : std::string(row.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ---------------------------------------------------------------------------------------------------------

TEST(PackageDatabaseTest, RebuildsAnIndexFileThatIsDamaged) {
    Fixture fixture;
    auto original = fixture.database();
    expectLookups(original, FixtureLookups);
    ASSERT_EQ(fixture.indexFiles().size(), 1u);
    const fs::path index = fixture.indexFiles().front();
    const std::string good = readFile(index);
    // The cuts at 296 and at 40 bytes below are damage only if the file is longer than that.
    ASSERT_GT(good.size(), 300u);

    const std::vector<std::pair<std::string, std::string>> damages = {
        {"empty", ""},
        {"random bytes", randomBytes(good.size(), 6)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"one byte more", good + '\0'},
        {"cut after the header", good.substr(0, 296)},
        {"cut inside the header", good.substr(0, 40)},
        {"another file's bytes", FixtureStatus},
    };
    for (const auto& [name, bytes] : damages) {
        SCOPED_TRACE(name);
        writeFile(index, bytes);
        auto database = fixture.database();
        expectLookups(database, FixtureLookups);
        // Comparing whole files also requires that the same database gives the same index byte for
        // byte, so nothing that varies between runs may be written into it.
        EXPECT_EQ(readFile(index), good); // rebuilt in place
    }

    // Every single damaged byte, in the header and in the tables and strings alike.
    for (std::size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::string bytes = good;
        // XOR with a value other than zero changes every byte, whatever it held: 0x00 becomes 0x5A
        // and 0x7F becomes 0x25. Each round starts again from the good bytes, so exactly one byte
        // is wrong at a time.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        writeFile(index, bytes);
        auto database = fixture.database();
        // ASSERT ends the test at the first wrong answer; with one round per byte, a fault would
        // otherwise be reported many times over.
        for (const Lookup& lookup : FixtureLookups)
            ASSERT_EQ(describe(database.ownerOf(lookup.path)), describe(lookup.owner)) << lookup.path;
    }
}

TEST(PackageDatabaseTest, AnswersWhenTheIndexCannotBeWritten) {
    Fixture fixture;
    // With a plain file at this path the cache folder cannot be created, so the answers have to
    // come without a stored index.
    writeFile(fixture.cache, "a file where the cache directory belongs");
    auto blocked = fixture.database();
    expectLookups(blocked, FixtureLookups);

    // Clears the way for a normal run, whose purpose is to show which path the index takes, so
    // that a directory can be put there.
    fs::remove(fixture.cache);
    auto first = fixture.database();
    ASSERT_TRUE(first.ownerOf(Libc));
    ASSERT_EQ(fixture.indexFiles().size(), 1u);
    const fs::path index = fixture.indexFiles().front();
    fs::remove(index);
    fs::create_directory(index); // neither readable as a file nor replaceable by rename
    auto again = fixture.database();
    expectLookups(again, FixtureLookups);
}

// The index decides which package owns a file; under sudo -E its folder is the user's. An index is read and
// written only in a folder of the caller's own, and only when the file is the caller's: otherwise the
// database is read afresh (into memory, or into a file of the caller's own in the caller's folder), and
// one line says why.
TEST(PackageDatabaseTest, TrustsAndWritesAnIndexOnlyInTheCallersOwnFolder) {
    // Giving a file to another user with chown normally takes root's rights, so other users skip
    // this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders and files of another user are made by root";
    constexpr uid_t kOther = 65534;
    const struct {
        const char* name;
        bool folderOfAnother;
        const char* note; // after the cache folder's path
        bool written;     // an index file of the caller's is there afterwards
    } cases[] = {
        {"another user's folder", true,
         " is not used: it belongs to user 65534, not to you; the caches are kept in memory", false},
        {"another user's index in the caller's folder", false,
         " is ignored: it belongs to user 65534, not to you", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        // Leaves an index with valid content that belongs to the caller. Only its owner changes
        // afterwards, so the content cannot be the reason it is refused.
        fixture.database().ownerOf(Libc);
        ASSERT_EQ(fixture.indexFiles().size(), 1u);
        const fs::path index = fixture.indexFiles().front();
        ASSERT_EQ(::chown(index.c_str(), kOther, kOther), 0);
        // The index changes hands in both cases, the folder only in the first. There the note is
        // about the folder alone, and a second line about the index would fail the comparison.
        if (c.folderOfAnother) {
            ASSERT_EQ(::chown(fixture.cache.c_str(), kOther, kOther), 0);
        }
        const std::string expected =
            "tambrix: " +
            (c.folderOfAnother ? "the cache folder " + fixture.cache.string() : index.string()) + c.note +
            "\n";
        ::testing::internal::CaptureStderr();
        // Opened after the capture starts, so the note is caught whether it is written on opening
        // or at the first lookup. It must appear once, although the whole table is looked up.
        auto database = fixture.database();
        expectLookups(database, FixtureLookups);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
        struct stat facts {};
        ASSERT_EQ(::lstat(index.c_str(), &facts), 0);
        // The caller is root here, so owner 0 means the index was replaced by a new file of the
        // caller's. In the other user's folder the old file must stay as it was, still owned by
        // 65534.
        EXPECT_EQ(facts.st_uid, c.written ? 0u : kOther);
        EXPECT_EQ(fixture.indexFiles().size(), 1u) << "no temporary file left";
    }
}

TEST(PackageDatabaseTest, KeepsTheIndexesOfSeveralDatabasesApart) {
    Fixture one;
    Fixture other;
    std::string status = FixtureStatus;
    status.replace(status.find("Version: 1.2.3-1"), 16, "Version: 9.9.9-9");
    writeFile(other.dpkg / "status", status);
    // Both databases share this folder, and their lists are alike, so the version of libfoo1 tells
    // whose index gave an answer.
    const std::string cache = (one.dir.path() / "shared-cache").string();
    // The first round builds the indexes and the second finds them in place. If both databases
    // used one index without telling it apart, one of them would report the other's version.
    for (int round = 0; round < 2; ++round) {
        PackageDatabase first(one.dpkg.string(), one.root.string(), cache);
        PackageDatabase second(other.dpkg.string(), other.root.string(), cache);
        EXPECT_EQ(first.ownerOf(Foo), LibFoo);
        EXPECT_EQ(second.ownerOf(Foo), (PackageFacts{"libfoo1", "amd64", "9.9.9-9"}));
    }
}

// ---------------------------------------------------------------------------------------------------------

// The zero-terminated string value at `query`; nullopt when the query finds nothing.
std::optional<std::string> stringValue(const std::vector<std::uint8_t>& data, std::string_view query) {
    const auto value = VerQueryValue(data, query);
    if (!value)
        return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(data.data() + value->offset);
    // The search for the terminating zero stops at the value's length, so a value without one is
    // not read past its end.
    return std::string(begin, strnlen(begin, value->length));
}

void expectVersionDataOf(const PackageFacts& facts) {
    const std::vector<std::uint8_t> data = MakePackageVersionData(facts);
    EXPECT_EQ(stringValue(data, "\\StringFileInfo\\040904E4\\ProductName"), facts.name);
    EXPECT_EQ(stringValue(data, "\\StringFileInfo\\040904E4\\FileVersion"), facts.version);
    EXPECT_EQ(stringValue(data, "\\StringFileInfo\\040904E4\\ProductVersion"), facts.version);
    // Checked with ASSERT because the lines below use the result. The four bytes are two
    // little-endian 16-bit numbers: 09 04 is 0x0409 and E4 04 is 0x04E4, which together spell the
    // table name 040904E4 used in the queries above.
    const auto translation = VerQueryValue(data, "\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    ASSERT_EQ(translation->length, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(translation->offset),
                                        data.begin() + static_cast<std::ptrdiff_t>(translation->offset + 4)),
              (std::vector<std::uint8_t>{0x09, 0x04, 0xE4, 0x04}));
}

TEST(PackageVersionDataTest, NamesThePackageAndItsVersionInTable040904E4) {
    expectVersionDataOf(LibcAmd64);
    // This version has an epoch, the "4:" in front, and must come back whole, colon included.
    expectVersionDataOf(PackageFacts{"libreoffice-core", "amd64", "4:7.4.7-1+deb12u8"});
}

// ---------------------------------------------------------------------------------------------------------

// The first line of a command's standard output; nullopt when it cannot be run or prints nothing.
std::optional<std::string> commandOutput(const std::string& command) {
    // The deleter closes the pipe on every way out, and it is not called when popen returned null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[512];
    // Reads to the end and not just to the first newline, so the command is not cut off while it
    // still writes. Lines longer than the buffer arrive in pieces and are joined.
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    if (output.empty())
        return std::nullopt;
    return output.substr(0, output.find('\n'));
}

TEST(PackageDatabaseLiveTest, FindsTheOwnerOfTheMappedCLibraryAsDpkgQueryDoes) {
    if (std::system("command -v dpkg-query >/dev/null 2>&1") != 0 || !fs::exists("/var/lib/dpkg/status"))
        GTEST_SKIP() << "no dpkg database on this machine";
    std::string libc;
    std::ifstream maps("/proc/self/maps");
    // A line of maps has the address range, rights, offset, device and inode before the path, none
    // of which contains a slash, so the path starts at the first one. The loop stops at the first
    // mapping of libc.so.6.
    for (std::string line; libc.empty() && std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.ends_with("/libc.so.6"))
            libc = line.substr(slash);
    }
    if (libc.empty())
        GTEST_SKIP() << "libc.so.6 is not mapped by this test (static build?)";

    testing::TempDirectory cache;
    PackageDatabase database("/var/lib/dpkg", "/", cache.path().string());
    const auto owner = database.ownerOf(libc);
    ASSERT_TRUE(owner) << libc;
    // The single quotes keep the shell from expanding ${Package} and ${Version}, which dpkg-query
    // fills in itself. The architecture is part of the query so that one record is meant where
    // libc6 is installed for several.
    const auto expected = commandOutput("dpkg-query -W -f='${Package} ${Version}' '" + owner->name + ":" +
                                        owner->architecture + "'");
    ASSERT_TRUE(expected);
    EXPECT_EQ(owner->name + " " + owner->version, *expected);
    EXPECT_EQ(PackageDatabase("/var/lib/dpkg", "/", cache.path().string()).ownerOf(libc),
              owner); // from the index
    expectVersionDataOf(*owner);
}

} // namespace
} // namespace tambrix::platform::linuxos
