/*
 * Reads one process's maps and exe link through names relative to an open directory descriptor.
 * The constructor writes the pid once, and each method then puts its own suffix behind it, so a
 * call overwrites the name the previous one used. Maps text goes into a buffer of the caller's
 * that can serve one process after another and keeps the size it has grown to.
 */
#include "platform/linux/proc/ProcessFiles.h"

#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The maps of a busy process runs to some tens of kilobytes; the buffer grows when one is longer.
constexpr std::size_t InitialBufferSize = 64 * 1024;

// Reads the whole file into `buffer` (grown as needed); the number of bytes, or -1 when a read fails.
ssize_t readWhole(int fd, ReadBuffer& buffer) {
    std::size_t used = 0;
    for (;;) {
        // A read with no room left would return 0 and pass for the end of the file, so a full
        // buffer grows first: 65536 bytes used of 65536 makes room for 131072.
        if (used == buffer.size())
            buffer.grow(used);
        const ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return static_cast<ssize_t>(used);
        used += static_cast<std::size_t>(n);
    }
}

} // namespace

ReadBuffer::ReadBuffer()
    : m_data(std::make_unique_for_overwrite<char[]>(InitialBufferSize)), m_size(InitialBufferSize) {}

void ReadBuffer::grow(std::size_t used) {
    auto larger = std::make_unique_for_overwrite<char[]>(m_size * 2);
    std::memcpy(larger.get(), m_data.get(), used);
    m_data = std::move(larger);
    m_size *= 2;
}

ProcessFiles::ProcessFiles(int rootFd, int pid)
    : m_rootFd(rootFd), m_end(std::to_chars(m_name, m_name + 16, pid).ptr) {}

ssize_t ProcessFiles::readMaps(ReadBuffer& buffer) {
    std::memcpy(m_end, "/maps", 6);
    const FileDescriptor maps(::openat(m_rootFd, m_name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    return maps.valid() ? readWhole(maps.get(), buffer) : -1;
}

std::optional<FileIdentity> ProcessFiles::exeIdentity() {
    std::memcpy(m_end, "/exe", 5);
    struct stat exe {};
    if (::fstatat(m_rootFd, m_name, &exe, 0) != 0)
        return std::nullopt;
    return FileIdentity{exe.st_dev, exe.st_ino};
}

std::string ProcessFiles::exeLink() {
    std::memcpy(m_end, "/exe", 5);
    char target[PATH_MAX + 1];
    // readlinkat() writes no terminating zero, so the string takes its length from n.
    const ssize_t n = ::readlinkat(m_rootFd, m_name, target, PATH_MAX);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

} // namespace tambrix::platform::linuxos
