/*
 * Checks file access against real files in a temporary directory: length and DOS time stamp, error
 * codes on opening, which files count as existing, and which directories are usable. The helpers
 * turn a local time into a file time and write it to a file, so that the expected stamps can be
 * spelled out in local time. Failures arrive as InOutError, and the tests compare its code.
 */
#include "platform/windows/WindowsFile.h"

#include "base/RunTimeError.h"
#include "platform/windows/WideText.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace tambrix;
using namespace tambrix::platform::windows;
using tambrix::testing::TempDirectory;

namespace {

// The third field is the day of the week, which the conversion ignores. A null zone means the
// machine's current one, so the dates in the tests mean local time wherever they run.
FILETIME utcOfLocal(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    const SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
    SYSTEMTIME utc{};
    FILETIME time{};
    EXPECT_TRUE(::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    EXPECT_TRUE(::SystemTimeToFileTime(&utc, &time));
    return time;
}

void setWriteTime(const std::string& path, const FILETIME& time) {
    // The handle closes on return, before the test opens the file. The null arguments to
    // SetFileTime leave the creation and access times as they were.
    const UniqueHandle file(::CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.valid());
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time));
}

// A result of 0 means that the file opened.
int openErrorCode(const std::string& path) {
    try {
        OpenWindowsFile(path);
    } catch (const InOutError& error) {
        return error.code();
    }
    return 0;
}

} // namespace

TEST(WindowsFile, LengthAndStampAreTheFilesOwnInLocalTime) {
    const TempDirectory temp;
    const std::string path = temp.write("data.bin", std::string(1234, 'x'));
    const FILETIME written = utcOfLocal(2024, 2, 29, 13, 45, 31);
    setWriteTime(path, written);

    const auto file = OpenWindowsFile(path);
    EXPECT_EQ(file->length(), 1234);
    FILETIME local{};
    WORD date = 0, time = 0;
    ASSERT_TRUE(::FileTimeToLocalFileTime(&written, &local));
    ASSERT_TRUE(::FileTimeToDosDateTime(&local, &date, &time));
    // Years since 1980, month and day fill the high word; hour, minute and half the seconds fill
    // the low one. Here that is 44, 2, 29 and 13, 45, 15.
    EXPECT_EQ(file->dosStamp(), (std::uint32_t{date} << 16) | time);
    // 2024-02-29 13:45:30 (odd seconds rounded down)
    EXPECT_EQ(file->dosStamp(), (((2024u - 1980) << 9 | 2u << 5 | 29u) << 16) | (13u << 11 | 45u << 5 | 15u));
}

TEST(WindowsFile, StampsOutsideTheDosRangeAreClamped) {
    // The ends of the range: 1980-01-01 00:00:00 is 0x00210000 and 2107-12-31 23:59:58 is
    // 0xFF9FBF7D, since seven bits of year reach 127 and seconds count in twos.
    const std::uint32_t first = ((0u << 9 | 1u << 5 | 1u) << 16);
    const std::uint32_t last = (((2107u - 1980) << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    struct Row {
        const char* name;
        FILETIME time;
        std::uint32_t stamp;
    };
    // The first second of 1980 and the last of 2107 lie inside the range and reach the same stamps
    // without clamping: 59 seconds halve to 29.
    const Row rows[] = {
        {"1970", utcOfLocal(1970, 6, 1, 12, 0, 0), first},
        {"the last second of 1979", utcOfLocal(1979, 12, 31, 23, 59, 59), first},
        {"the first second of 1980", utcOfLocal(1980, 1, 1, 0, 0, 0), first},
        {"the last second of 2107", utcOfLocal(2107, 12, 31, 23, 59, 59), last},
        {"2108", utcOfLocal(2108, 1, 1, 0, 0, 1), last},
        {"the largest file time", {0xFFFFFFFF, 0x7FFFFFFF}, last},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DosStampOfFileTime(row.time), row.stamp);
    }
}

TEST(WindowsFile, OpenErrorsCarryTheRunTimeLibraryNumbers) {
    const TempDirectory temp;
    temp.write("present.txt", "x");
    const std::string base = temp.path().string();
    struct Row {
        std::string path;
        int code;
    };
    // A missing file and a missing folder on the way to it give different codes.
    const Row rows[] = {
        {base + "\\missing.txt", InOutError::FileNotFound},
        {base + "\\no-such-folder\\file.txt", InOutError::InvalidFileName},
        {base, InOutError::AccessDenied}, // a directory is no file
        {"", InOutError::FileNotFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(openErrorCode(row.path), row.code);
    }
    EXPECT_EQ(openErrorCode(base + "\\present.txt"), 0);
    EXPECT_EQ(InOutCodeForWin32Error(ERROR_SHARING_VIOLATION), InOutError::AccessDenied);
    EXPECT_EQ(InOutCodeForWin32Error(ERROR_DISK_FULL), InOutError::DiskFull);
    // ERROR_INVALID_FUNCTION is 1, and the number comes out raised by 1000.
    EXPECT_EQ(InOutCodeForWin32Error(ERROR_INVALID_FUNCTION), 1001); // never a named code's text
}

TEST(WindowsFile, OnlyOrdinaryFilesExist) {
    const TempDirectory temp;
    struct Row {
        const char* name;
        DWORD attributes; // 0: a folder
        bool exists;
    };
    const Row rows[] = {
        {"plain.dll", FILE_ATTRIBUTE_NORMAL, true},
        {"readonly.dll", FILE_ATTRIBUTE_READONLY, true},
        {"hidden.dll", FILE_ATTRIBUTE_HIDDEN, false},
        {"system.dll", FILE_ATTRIBUTE_SYSTEM, false},
        {"folder", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (temp.path() / row.name).string();
        if (row.attributes == 0) {
            std::filesystem::create_directory(path);
        } else {
            // The content goes in first, since a file marked read-only cannot be opened for
            // writing.
            temp.write(row.name, "x");
            ASSERT_TRUE(::SetFileAttributesW(Widen(path).c_str(), row.attributes));
        }
        EXPECT_EQ(OrdinaryFileExists(path), row.exists);
    }
    EXPECT_FALSE(OrdinaryFileExists((temp.path() / "missing.dll").string()));
    for (const Row& row : rows) // so that the folder can be removed
        ::SetFileAttributesW(Widen((temp.path() / row.name).string()).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFile, UsableDirectoryIsMadeFullAndRefusesWhatCannotBeCurrent) {
    const TempDirectory temp;
    const std::string file = temp.write("file.txt", "x");
    const std::string full = UsableDirectory(temp.path().string());
    EXPECT_EQ(std::filesystem::path(Widen(full)), std::filesystem::path(temp.path()));
    // A path that does not exist and one that names a file are refused with the same code.
    for (const std::string& bad : {(temp.path() / "missing").string(), file}) {
        SCOPED_TRACE(bad);
        try {
            UsableDirectory(bad);
            ADD_FAILURE() << "no error";
        } catch (const InOutError& error) {
            EXPECT_EQ(error.code(), InOutError::InvalidFileName);
        }
    }
}
