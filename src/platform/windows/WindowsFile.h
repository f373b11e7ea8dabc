#pragma once

#include "platform/SystemServices.h"
#include "platform/windows/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tambrix::platform::windows {

// A file opened for reading only (others may read, write and delete it meanwhile). Length and date are read
// from the open handle, so they describe the file that was opened even when its path is renamed meanwhile.
class WindowsFile final : public OpenedFile {
public:
    explicit WindowsFile(UniqueHandle handle) : m_handle(std::move(handle)) {}

    // GetFileSizeEx. Throws InOutError (InOutCodeForWin32Error) when it fails.
    std::int64_t length() override;
    // The last write time in local time as a DOS stamp (see DosStampOfFileTime). Throws InOutError when
    // GetFileTime fails.
    std::uint32_t dosStamp() override;

    HANDLE handle() const noexcept { return m_handle.get(); }

private:
    UniqueHandle m_handle;
};

// Opens the file at `path` (UTF-8) for reading only. A directory cannot be opened as a file: it gives
// "access denied". Throws InOutError with InOutCodeForWin32Error of the failure.
std::unique_ptr<WindowsFile> OpenWindowsFile(const std::string& path);

// True when `path` names an existing file that is no directory and neither hidden nor a system file.
bool OrdinaryFileExists(const std::string& path);

// The full path of a directory that could be made current (it exists and may be listed), taken from the
// current directory when it is relative; nothing changes. A directory that does not exist gives InOutError
// 3 ("Ungültiger Dateiname"), other failures their InOutCodeForWin32Error.
std::string UsableDirectory(const std::string& path);

// The input/output error number for a Win32 error code of a file operation:
//   ERROR_FILE_NOT_FOUND                                        2   file not found
//   ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME, ERROR_BAD_PATHNAME,
//   ERROR_FILENAME_EXCED_RANGE, ERROR_DIRECTORY                 3   invalid file name
//   ERROR_TOO_MANY_OPEN_FILES                                   4   too many open files
//   ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
//   ERROR_LOCK_VIOLATION, ERROR_WRITE_PROTECT                   5   access denied
//   ERROR_INVALID_DRIVE, ERROR_NOT_READY, ERROR_BAD_NETPATH     15  invalid drive
//   ERROR_HANDLE_EOF                                            100 read past end
//   ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL                     101 disk full
//   any other code                                              1000 + the code, shown with the generic
//                                                               "I/O-Fehler N" text, so that its text never
//                                                               names a failure that did not happen.
int InOutCodeForWin32Error(DWORD error);

// The DOS stamp of a file time (UTC) in local time: FileTimeToLocalFileTime, then FileTimeToDosDateTime
// (seconds rounded down to even). Times before 1980 give 1 January 1980 00:00:00, times after 2107 give
// 31 December 2107 23:59:58.
std::uint32_t DosStampOfFileTime(const FILETIME& utc);

} // namespace tambrix::platform::windows
