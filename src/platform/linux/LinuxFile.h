#pragma once

#include "platform/SystemServices.h"
#include "platform/linux/FileDescriptor.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tambrix::platform::linuxos {

// A file of this machine opened for reading only. Length and date are read from the open descriptor, so
// they describe the file that was opened even when its path is renamed or removed meanwhile.
class LinuxFile final : public tambrix::platform::OpenedFile {
public:
    explicit LinuxFile(FileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}

    // Length in bytes. Throws InOutError (mapped errno) when fstat fails.
    std::int64_t length() override;
    // The modification time as a DOS stamp in local time (see DosStampOf). Throws InOutError when fstat
    // fails.
    std::uint32_t dosStamp() override;

    int descriptor() const noexcept { return m_descriptor.get(); }

private:
    FileDescriptor m_descriptor;
};

// Opens the file at `path` for reading only (close-on-exec, never becoming a controlling terminal, never
// waiting for a writer of a FIFO). A directory cannot be opened as a file: it gives "access denied".
// Throws InOutError with InOutCodeForErrno of the failure.
std::unique_ptr<LinuxFile> OpenLinuxFile(const std::string& path);

// True when `path`, after symbolic links, names a regular file; false for anything else and on any error.
bool RegularFileExists(const std::string& path);

// For a path that RegularFileExists() refuses: what stands there (after symbolic links) instead.
NoFile WhyNoRegularFile(const std::string& path);

// `path` as an absolute path, taken from the current directory when it is relative; nullopt (errno set)
// when the current directory cannot be named.
std::optional<std::string> AbsolutePath(const std::string& path);

// The absolute form of a directory that the current process could make its current directory, taken
// relative to the current directory when it is relative; nothing changes. A directory that does not exist,
// or a path through something that is not a directory, gives InOutError 3 ("Ungültiger Dateiname"); other
// failures their InOutCodeForErrno.
std::string UsableDirectory(const std::string& path);

// The input/output error number for an errno value of a file operation:
//   ENOENT                          2   file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP,
//   EINVAL, EILSEQ                  3   invalid file name
//   EMFILE, ENFILE                  4   too many open files
//   EACCES, EPERM, EISDIR, EROFS,
//   ETXTBSY, EBUSY                  5   access denied
//   ENOSPC, EDQUOT                  101 disk full
//   any other errno                 the errno itself, shown with the generic "I/O-Fehler N" text; an errno
//                                   whose number is one of the named codes above (EIO 5, EINTR 4, ENOTBLK 15,
//                                   ENETDOWN 100 ...) gives 1000 + errno, so that its text never names a
//                                   failure that did not happen.
int InOutCodeForErrno(int error);

// The DOS stamp (date in the high 16 bits: year - 1980, month, day; time in the low 16 bits: hours,
// minutes, seconds / 2, odd seconds rounded down) of `modified` in local time. Times before 1980 give
// 1 January 1980 00:00:00, times after 2107 give 31 December 2107 23:59:58.
std::uint32_t DosStampOf(std::time_t modified);

} // namespace tambrix::platform::linuxos
