/*
 * Maps a regular file in the constructor and unmaps it in the destructor; pointer and size are set
 * together, so the length unmapped is the length mapped.
 */
#include "survey/platform/linux/FileMapping.h"

#include "survey/platform/linux/FileDescriptor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

FileMapping::FileMapping(const std::string& path) {
    // The mapping keeps the file's pages after the descriptor is closed.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return;
    struct stat info {};
    // mmap refuses a length of zero, hence the size test. A FIFO or device gets past the
    // non-blocking open and is turned away here.
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* data =
            ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (data != MAP_FAILED) {
            m_data = static_cast<const std::uint8_t*>(data);
            m_size = static_cast<std::size_t>(info.st_size);
        }
    }
}

FileMapping::~FileMapping() {
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

} // namespace tambrix::platform::linuxos
