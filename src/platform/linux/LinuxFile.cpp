/*
 * Opens files for reading, tells what stands at a path, and turns errno values and modification
 * times into InOutError codes and DOS stamps. An opened file is asked through its descriptor, a
 * bare path through stat(), which follows links. Functions that throw pass errno through
 * InOutCodeForErrno(), with one exception for missing directories; the others report failure in
 * their result.
 */
#include "platform/linux/LinuxFile.h"

#include "base/DosStamp.h"
#include "base/RunTimeError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

struct stat statOrThrow(int descriptor) {
    struct stat facts {};
    if (::fstat(descriptor, &facts) != 0)
        throw InOutError(InOutCodeForErrno(errno));
    return facts;
}

// Tells whether a number already has a meaning of its own as an input/output error, so that
// InOutCodeForErrno() can move an equal errno out of its way.
bool isNamedCode(int code) {
    switch (code) {
    case InOutError::FileNotFound:
    case InOutError::InvalidFileName:
    case InOutError::TooManyOpenFiles:
    case InOutError::AccessDenied:
    case InOutError::InvalidDrive:
    case InOutError::ReadPastEnd:
    case InOutError::DiskFull:
    case 106: // invalid numeric input
        return true;
    default:
        return false;
    }
}

} // namespace

std::int64_t LinuxFile::length() {
    return static_cast<std::int64_t>(statOrThrow(m_descriptor.get()).st_size);
}

std::uint32_t LinuxFile::dosStamp() {
    return DosStampOf(statOrThrow(m_descriptor.get()).st_mtim.tv_sec);
}

std::unique_ptr<LinuxFile> OpenLinuxFile(const std::string& path) {
    FileDescriptor descriptor;
    do {
        // O_NONBLOCK keeps the open of a FIFO without writer from waiting for ever; it is cleared below.
        descriptor.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    } while (!descriptor.valid() && errno == EINTR);
    if (!descriptor.valid())
        throw InOutError(InOutCodeForErrno(errno));

    // Linux opens a directory for reading; a file service must not.
    const struct stat facts = statOrThrow(descriptor.get());
    if (S_ISDIR(facts.st_mode))
        throw InOutError(InOutCodeForErrno(EISDIR));

    // F_SETFL replaces the whole set of status flags, so the present ones are read first and only
    // O_NONBLOCK is taken out.
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags != -1)
        ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<LinuxFile>(std::move(descriptor));
}

bool RegularFileExists(const std::string& path) {
    struct stat facts {};
    return !path.empty() && ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

NoFile WhyNoRegularFile(const std::string& path) {
    struct stat facts {};
    if (path.empty())
        return {};
    // ENOENT and ENOTDIR mean that nothing stands there; another error, such as EACCES, leaves
    // that open and is passed on with the system's text.
    if (::stat(path.c_str(), &facts) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? NoFile{}
                   : NoFile{NoFile::Reason::Unreachable, std::strerror(errno)};
    if (S_ISDIR(facts.st_mode))
        return {NoFile::Reason::Directory, {}};
    // A regular file found here can have appeared after the caller's own test, and is still
    // reported as Missing.
    return {S_ISREG(facts.st_mode) ? NoFile::Reason::Missing : NoFile::Reason::NotRegular, {}};
}

std::optional<std::string> AbsolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    // With a null buffer getcwd() allocates the result by malloc, hence the free() as deleter.
    const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
    if (!here)
        return std::nullopt;
    // The parts are only joined, not resolved: "../a" in /home/x gives "/home/x/../a".
    return std::string(here.get()) + '/' + path;
}

std::string UsableDirectory(const std::string& path) {
    // chdir() needs a directory it may search; root may search any.
    const FileDescriptor directory(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    int error = directory.valid() ? 0 : errno;
    // AT_EACCESS tests with the effective user, as chdir() does; the default would be the real
    // one.
    if (error == 0 && ::faccessat(directory.get(), ".", X_OK, AT_EACCESS) != 0)
        error = errno;
    // A missing directory would map to "file not found"; here it gets the same code as ENOTDIR.
    if (error != 0)
        throw InOutError(error == ENOENT ? InOutError::InvalidFileName : InOutCodeForErrno(error));
    std::optional<std::string> absolute = AbsolutePath(path);
    if (!absolute)
        throw InOutError(InOutCodeForErrno(errno));
    return std::move(*absolute);
}

int InOutCodeForErrno(int error) {
    switch (error) {
    case ENOENT:
        return InOutError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EILSEQ:
        return InOutError::InvalidFileName;
    case EMFILE:
    case ENFILE:
        return InOutError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return InOutError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return InOutError::DiskFull;
    default:
        // EISCONN (106) would read as invalid numeric input and becomes 1106, while ENXIO (6)
        // stays 6.
        return isNamedCode(error) ? 1000 + error : error;
    }
}

std::uint32_t DosStampOf(std::time_t modified) {
    struct tm local {};
    if (::localtime_r(&modified, &local) == nullptr)
        return modified < 0 ? kFirstDosStamp : kLastDosStamp; // beyond what struct tm can hold
    // A DOS stamp has seven bits for the year, so it ends at 1980 + 127 = 2107; years outside are
    // clamped before encoding.
    const int year = local.tm_year + 1900;
    if (year < 1980)
        return kFirstDosStamp;
    if (year > 2107)
        return kLastDosStamp;
    // A leap second (60) is shown as the last ordinary second of its minute.
    return EncodeDosStamp({year, local.tm_mon + 1, local.tm_mday},
                          {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)});
}

} // namespace tambrix::platform::linuxos
