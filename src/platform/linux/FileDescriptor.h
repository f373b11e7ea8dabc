#pragma once

namespace tambrix::platform::linuxos {

// Owns one file descriptor and closes it when destroyed; movable, not copyable. -1 holds nothing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) noexcept : m_descriptor(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return m_descriptor; }
    bool valid() const noexcept { return m_descriptor >= 0; }
    // Gives the descriptor up without closing it; the object then holds nothing.
    int release() noexcept;
    // Closes the held descriptor (if any) and holds `descriptor` instead.
    void reset(int descriptor = -1) noexcept;
    // Closes the held descriptor now and tells whether that succeeded, which is where a late write error
    // shows; true when nothing was held. The object then holds nothing.
    bool close() noexcept;

private:
    int m_descriptor = -1;
};

} // namespace tambrix::platform::linuxos
