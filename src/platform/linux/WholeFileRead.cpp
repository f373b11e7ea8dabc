// The whole-file reads that base/FileContent.h declares, with this machine's own calls.
#include "base/FileContent.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix {

namespace {

// An open file descriptor, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : m_descriptor(descriptor) {}
    ~OpenFile() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Why a file of this kind and size is refused, or nothing for a regular file within the limit.
std::optional<Unexpected<FileProblem>> refusalOf(const struct stat& status, std::uint64_t limit) {
    if (S_ISDIR(status.st_mode))
        return FileError(EISDIR);
    if (!S_ISREG(status.st_mode))
        return FileRefused(FileRefusal::NotRegularFile);
    if (static_cast<std::uint64_t>(status.st_size) > limit)
        return FileRefused(FileRefusal::TooLarge);
    return std::nullopt;
}

} // namespace

FileContent ReadFileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileError(errno);
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return FileError(errno);
    return std::move(content).str();
}

FileContent ReadRegularFile(const std::string& path, std::uint64_t limit) {
    // Looked at before it is opened: opening a device can have effects of its own (a tape rewinds).
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return FileError(errno);
    if (auto refusal = refusalOf(status, limit))
        return *refusal;
    // Looked at again once open, in case the name was given to something else in between.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return FileError(errno);
    if (::fstat(file.get(), &status) != 0)
        return FileError(errno);
    if (auto refusal = refusalOf(status, limit))
        return *refusal;

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FileError(errno);
        if (got == 0)
            return bytes;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(got) > limit)
            return FileRefused(FileRefusal::TooLarge);
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace tambrix
