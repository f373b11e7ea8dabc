#include "platform/linux/FileDescriptor.h"

#include <unistd.h>

namespace tambrix::platform::linuxos {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileDescriptor::release() noexcept {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

void FileDescriptor::reset(int descriptor) noexcept {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = descriptor;
}

bool FileDescriptor::close() noexcept {
    const int descriptor = release();
    return descriptor < 0 || ::close(descriptor) == 0;
}

} // namespace tambrix::platform::linuxos
