/*
 * GoogleTest cases for the Linux file layer: packing times into DOS stamps, turning errno values
 * into run-time library error numbers, opening files, and checking files and directories. The
 * cases work on real files in a temporary directory, so results come from the kernel and not from
 * mocks. Expected failures run through one helper that turns a thrown InOutError into its number,
 * which lets tables list plain codes. The time zone is process-wide state, so tests whose stamps
 * depend on it hold a guard while they run.
 */
#include "platform/linux/LinuxFile.h"

#include "base/RunTimeError.h"
#include "platform/linux/FileDescriptor.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;

static_assert(!std::is_copy_constructible_v<LinuxFile> && !std::is_copy_assignable_v<LinuxFile>);
static_assert(!std::is_copy_constructible_v<FileDescriptor>);

// Sets TZ for the test and puts the former value back afterwards, also when the test fails.
class TimeZoneGuard {
public:
    // The old value is copied before setenv, because the pointer from getenv may go stale once the
    // variable changes. tzset makes the C library take up the new zone at once.
    explicit TimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneGuard() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty optional means TZ was not set. That differs from an empty string, which selects UTC,
    // so the destructor must unset the variable in the one case and write it back in the other.
    std::optional<std::string> m_old;
};

// The shared temporary directory with the two shorthands these tests use: a file written into it, and the
// path of a name in it.
class TempDirectory : public testing::TempDirectory {
public:
    std::string file(const std::string& name, const std::string& content = "") const {
        return write(name, content);
    }
    std::string path(const std::string& name) const {
        // The qualified call is needed: this overload hides the base's path(). An empty name
        // yields the directory itself with a trailing slash, which several tests use as a path
        // that is no regular file.
        return (testing::TempDirectory::path() / name).string();
    }
};

// Takes calendar values as people write them; struct tm counts years from 1900 and months from 0.
// timegm ignores TZ, so the result is the same whichever guard is active.
std::time_t utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return ::timegm(&parts);
}

// High word is the date, (year - 1980) << 9 | month << 5 | day, so year 0, month 1, day 1 gives
// 0x0021. The low word is the time, zero at midnight.
constexpr std::uint32_t FirstStamp = 0x00210000; // 1 Jan 1980 00:00:00
// Date 127 << 9 | 12 << 5 | 31 is 0xFF9F; time 23 << 11 | 59 << 5 | 29 is 0xBF7D. Seconds are
// stored halved, so 58 becomes 29.
constexpr std::uint32_t LastStamp = 0xFF9FBF7D;  // 31 Dec 2107 23:59:58

// Returns 0 when the action throws nothing, so a missing error shows up as a wrong code.
// Exceptions of other types pass through and fail the test.
int codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const InOutError& error) {
        return error.code();
    }
    return 0;
}

struct StampCase {
    const char* what;
    // POSIX form, where the offset is what must be added to reach UTC: CET-1 is one hour east,
    // EST5 five hours west. 12:34:56 UTC is therefore 07:34:56 in EST5, giving the low word 0x3C5C
    // instead of 0x645C.
    const char* zone;
    std::time_t time;
    std::uint32_t stamp;
};

TEST(DosStampOf, ClampsToTheDosRangeAndHalvesSecondsInLocalTime) {
    // The largest time_t lies in a year that tm_year cannot hold, so conversion to local time
    // fails there; the upper limit is still expected.
    const StampCase cases[] = {
        {"last second of 1979", "UTC", utc(1979, 12, 31, 23, 59, 59), FirstStamp},
        {"long before 1980", "UTC", -1000000000, FirstStamp},
        {"first DOS second", "UTC", utc(1980, 1, 1, 0, 0, 0), FirstStamp},
        {"ordinary date, even seconds", "UTC", utc(1995, 3, 1, 12, 34, 56), 0x1E61645C},
        {"odd seconds round down", "UTC", utc(1995, 3, 1, 12, 34, 57), 0x1E61645C},
        {"last DOS second", "UTC", utc(2107, 12, 31, 23, 59, 59), LastStamp},
        {"first second of 2108", "UTC", utc(2108, 1, 1, 0, 0, 0), LastStamp},
        {"beyond what struct tm holds", "UTC", std::numeric_limits<std::time_t>::max(), LastStamp},
        // Local time decides: 23:30 UTC on the last day of 1979 is already 1980 one hour east.
        {"local time east of UTC", "CET-1", utc(1979, 12, 31, 23, 30, 0),
         0x00210000 | (0u << 11) | (30u << 5)},
        {"local time west of UTC", "EST5", utc(1995, 3, 1, 12, 34, 56), 0x1E613C5C},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one iteration, so each case starts from the original zone.
        const TimeZoneGuard zone(c.zone);
        EXPECT_EQ(DosStampOf(c.time), c.stamp);
    }
}

TEST(InOutCodeForErrno, MapsFileErrorsToRunTimeLibraryNumbers) {
    // The last group adds 1000: on Linux EINTR is 4, which unshifted would read as the code for
    // too many open files. EXDEV and ENXIO keep their own numbers.
    const std::pair<int, int> cases[] = {
        {ENOENT, 2},
        {ENOTDIR, 3},
        {ENAMETOOLONG, 3},
        {ELOOP, 3},
        {EMFILE, 4},
        {ENFILE, 4},
        {EACCES, 5},
        {EPERM, 5},
        {EISDIR, 5},
        {ENOSPC, 101},
        {EDQUOT, 101},
        {EXDEV, EXDEV},
        {ENXIO, ENXIO},
        // errno numbers that equal a named code but mean something else keep clear of its text
        {EIO, 1000 + EIO},
        {EINTR, 1004},
        {ENOTBLK, 1015},
        {ENETDOWN, 1100},
    };
    for (const auto& [error, code] : cases)
        EXPECT_EQ(InOutCodeForErrno(error), code) << "errno " << error;
}

TEST(OpenLinuxFile, ReadsLengthAndStampFromTheOpenedFile) {
    const TimeZoneGuard zone("UTC");
    const TempDirectory directory;
    const std::string path = directory.file("module.so", std::string(1234, 'x'));
    // Access time stays untouched. The modification time sits one nanosecond before second 58, so
    // rounding up anywhere would give 0x1E61645D instead of the expected 0x1E61645C.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {utc(1995, 3, 1, 12, 34, 57), 999999999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const std::unique_ptr<LinuxFile> file = OpenLinuxFile(path);
    ASSERT_TRUE(file);
    EXPECT_GE(file->descriptor(), 0);
    // The answers come from the descriptor: removing the name changes nothing.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(file->length(), 1234);
    EXPECT_EQ(file->dosStamp(), 0x1E61645Cu);
    // Close-on-exec keeps the descriptor from leaking into programs the process starts.
    EXPECT_NE(::fcntl(file->descriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(OpenLinuxFile, OpensAFifoWithoutWaitingForAWriter) {
    const TempDirectory directory;
    const std::string path = directory.path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A plain blocking open for reading would hang here until some writer appeared.
    EXPECT_EQ(OpenLinuxFile(path)->length(), 0);
}

TEST(OpenLinuxFile, FailuresGiveTheirInOutNumbers) {
    const TempDirectory directory;
    const std::string plain = directory.file("plain");
    const std::pair<std::string, int> cases[] = {
        {directory.path("missing"), 2},
        {plain + "/inside", 3},                     // through a file
        {directory.path(std::string(300, 'n')), 3}, // name too long
        {directory.path(""), 5},                    // a directory is no file
        {"", 2},
    };
    // Capturing a structured binding in a lambda needs C++20.
    for (const auto& [path, code] : cases)
        EXPECT_EQ(codeOf([&] { OpenLinuxFile(path); }), code) << path;
}

TEST(OpenLinuxFile, FileWithoutReadPermissionIsAccessDenied) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    const TempDirectory directory;
    const std::string path = directory.file("locked", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(codeOf([&] { OpenLinuxFile(path); }), 5);
}

TEST(RegularFileExists, OnlyRegularFilesAfterSymbolicLinks) {
    const TempDirectory directory;
    const std::string plain = directory.file("plain", "x");
    const std::string link = directory.path("link");
    const std::string dangling = directory.path("dangling");
    fs::create_symlink(plain, link);
    fs::create_symlink(directory.path("gone"), dangling);

    EXPECT_TRUE(RegularFileExists(plain));
    EXPECT_TRUE(RegularFileExists(link));
    // The link itself exists, but the check follows it to a target that does not.
    EXPECT_FALSE(RegularFileExists(dangling));
    EXPECT_FALSE(RegularFileExists(directory.path("")));
    EXPECT_FALSE(RegularFileExists(directory.path("missing")));
    EXPECT_FALSE(RegularFileExists("/dev/null"));
    EXPECT_FALSE(RegularFileExists(""));
}

// A directory that the process could enter is named in full, and nothing changes; what cannot be entered
// is refused with the error a change of directory would give.
TEST(UsableDirectory, NamesAnEnterableDirectoryInFullAndChangesNothing) {
    const TempDirectory directory;
    const fs::path before = fs::current_path();
    const std::string target = directory.path("sub");
    fs::create_directory(target);
    const std::string usable = UsableDirectory(target);
    EXPECT_TRUE(fs::path(usable).is_absolute()) << usable;
    // Compares the file system objects, not the spelling, so a result with symbolic links resolved
    // also passes.
    EXPECT_TRUE(fs::equivalent(usable, target));
    EXPECT_EQ(fs::current_path(), before);
}

TEST(UsableDirectory, MissingDirectoryOrFileIsAnInvalidFileName) {
    const TempDirectory directory;
    const std::string plain = directory.file("plain");
    // A missing directory gives 3, whereas OpenLinuxFile reports 2 for a missing file; the empty
    // string differs in the same way.
    for (const std::string& path : {directory.path("missing"), plain, plain + "/sub", std::string()})
        EXPECT_EQ(codeOf([&] { UsableDirectory(path); }), 3) << path;
}

TEST(UsableDirectory, DirectoryWithoutSearchPermissionIsAccessDenied) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root enters directories without search permission";
    const TempDirectory directory;
    const std::string target = directory.path("closed");
    fs::create_directory(target);
    fs::permissions(target, fs::perms::none);
    EXPECT_EQ(codeOf([&] { UsableDirectory(target); }), 5);
    // Recursive removal of the parent has to open this directory, so access is given back. EXPECT
    // above, unlike ASSERT, lets a wrong code still reach this line.
    fs::permissions(target, fs::perms::owner_all);
}

} // namespace
} // namespace tambrix::platform::linuxos
