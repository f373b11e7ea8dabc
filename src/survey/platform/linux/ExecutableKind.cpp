#include "survey/platform/linux/ExecutableKind.h"

#include "survey/platform/linux/FileDescriptor.h"
#include "survey/platform/linux/ImageBytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The DOS header that every MZ file starts with; e_lfanew, the offset of the new-style header, is its last
// field.
constexpr std::size_t DosHeaderSize = 64;
constexpr unsigned char ElfMagic[] = {0x7f, 'E', 'L', 'F'};

// Reads up to `length` bytes at `offset`; returns how many were read (fewer at the end of the file), or -1.
ssize_t readAt(int fd, unsigned char* buffer, std::size_t length, off_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

ExecutableKind ClassifyExecutable(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting on a FIFO; the regular-file test below then turns it away.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    return ClassifyExecutable(fd.get());
}

ExecutableKind ClassifyExecutable(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return ExecutableKind::Other;

    unsigned char header[DosHeaderSize];
    const ssize_t got = readAt(fd, header, sizeof header, 0);
    if (got >= 4 && std::memcmp(header, ElfMagic, sizeof ElfMagic) == 0)
        return ExecutableKind::Elf;
    if (got < static_cast<ssize_t>(DosHeaderSize) || header[0] != 'M' || header[1] != 'Z')
        return ExecutableKind::Other;

    // e_lfanew is an unsigned 32-bit offset; one beyond the end of the file simply reads nothing.
    const std::uint32_t lfanew = dword(header, kNewHeaderOffsetField);
    unsigned char signature[4];
    const ssize_t signatureLength = readAt(fd, signature, sizeof signature, static_cast<off_t>(lfanew));
    if (signatureLength == 4 && std::memcmp(signature, "PE\0\0", 4) == 0)
        return ExecutableKind::Pe;
    if (signatureLength >= 2 && signature[0] == 'N' && signature[1] == 'E')
        return ExecutableKind::Ne;
    return ExecutableKind::Other;
}

} // namespace tambrix::platform::linuxos
