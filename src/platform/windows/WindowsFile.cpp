/*
 * Opens files and checks directories through the wide Win32 calls and turns their failures into
 * InOutError exceptions. A path that widens to nothing is turned away before a file call is made.
 * OpenWindowsFile hands its handle to a WindowsFile, which asks that handle, not the path, for
 * length and date. OrdinaryFileExists differs from the others: it answers false where they throw.
 */
#include "platform/windows/WindowsFile.h"

#include "base/DosStamp.h"
#include "base/RunTimeError.h"
#include "platform/windows/WideText.h"

namespace tambrix::platform::windows {

namespace {

// Must run directly after the failed call, since a further Win32 call may overwrite the code. The
// code is fetched before the stack unwinds, so a UniqueHandle closed on the way out cannot change
// it.
[[noreturn]] void throwLastError() {
    throw InOutError(InOutCodeForWin32Error(::GetLastError()));
}

} // namespace

std::int64_t WindowsFile::length() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_handle.get(), &size))
        throwLastError();
    return size.QuadPart;
}

std::uint32_t WindowsFile::dosStamp() {
    FILETIME written{};
    if (!::GetFileTime(m_handle.get(), nullptr, nullptr, &written))
        throwLastError();
    return DosStampOfFileTime(written);
}

std::unique_ptr<WindowsFile> OpenWindowsFile(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        throw InOutError(InOutError::FileNotFound);
    UniqueHandle handle(::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        throwLastError();
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!::GetFileInformationByHandle(handle.get(), &facts))
        throwLastError();
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW normally refuses a directory with
    // ERROR_ACCESS_DENIED; this gives the same error should one open after all.
    if (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw InOutError(InOutError::AccessDenied);
    return std::make_unique<WindowsFile>(std::move(handle));
}

bool OrdinaryFileExists(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

std::string UsableDirectory(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        throw InOutError(InOutError::InvalidFileName);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A directory that is not there is a bad name for the run-time library, not a missing file.
        throw InOutError(error == ERROR_FILE_NOT_FOUND ? InOutError::InvalidFileName
                                                       : InOutCodeForWin32Error(error));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw InOutError(InOutError::InvalidFileName);
    // A directory that may not be listed cannot be made current either.
    const UniqueHandle directory(::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // CreateFileW needs FILE_FLAG_BACKUP_SEMANTICS to open a directory. The handle serves only as
    // a test and closes on return.
    if (!directory.valid())
        throwLastError();
    // The first call returns the room needed including the closing null, the second the length
    // without it: 8, then 7 for "C:\Data". A length that reaches needed therefore means that the
    // text did not fit, as when the current directory changed between the calls.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD length = needed == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        throwLastError();
    full.resize(length);
    return Narrow(full);
}

int InOutCodeForWin32Error(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return InOutError::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return InOutError::InvalidFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
        return InOutError::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return InOutError::AccessDenied;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
        return InOutError::InvalidDrive;
    case ERROR_HANDLE_EOF:
        return InOutError::ReadPastEnd;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return InOutError::DiskFull;
    default:
        // Code 31 becomes 1031. Without the offset a Win32 code of 100 would read as ReadPastEnd.
        return 1000 + static_cast<int>(error);
    }
}

std::uint32_t DosStampOfFileTime(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME parts{};
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &parts)) {
        // Beyond what SYSTEMTIME holds (year 30827): far past the DOS range.
        return static_cast<std::int32_t>(utc.dwHighDateTime) < 0 ? kFirstDosStamp : kLastDosStamp;
    }
    // The year is checked in local time and before the conversion below, which fails outside 1980
    // to 2107: an early date would otherwise come out as the last stamp.
    if (parts.wYear < 1980)
        return kFirstDosStamp;
    if (parts.wYear > 2107)
        return kLastDosStamp;
    WORD date = 0, time = 0;
    if (!::FileTimeToDosDateTime(&local, &date, &time))
        return kLastDosStamp;
    // With the date in the high word, later times are greater numbers. 15 March 2024, 14:30:10
    // gives date 0x586F and time 0x73C5 (seconds stored halved, as 5), together 0x586F73C5.
    return (static_cast<std::uint32_t>(date) << 16) | time;
}

} // namespace tambrix::platform::windows
