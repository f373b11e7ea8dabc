#include "platform/linux/resources/ImageFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

ImageFile::ImageFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting; regular files ignore it.
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!descriptor.valid() || ::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 0)
        return;
    m_descriptor = std::move(descriptor);
    m_size = static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::vector<std::uint8_t>> ImageFile::read(std::uint64_t at, std::uint64_t length) const {
    if (at > m_size || length > m_size - at)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(length);
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(m_descriptor.get(), bytes.data() + done, length - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt; // a read error, or the file is shorter now than it was
        done += static_cast<std::uint64_t>(got);
    }
    return bytes;
}

} // namespace tambrix::platform::linuxos
