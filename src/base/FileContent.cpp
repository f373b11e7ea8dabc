#include "base/FileContent.h"

#include <cerrno>
#include <cstring>
#include <istream>

namespace tambrix {

FileContent ReadStreamContent(std::istream& in, std::uint64_t limit) {
    std::string bytes;
    char buffer[65536];
    errno = 0;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (bytes.size() + static_cast<std::size_t>(in.gcount()) > limit)
            return FileRefused(FileRefusal::TooLarge);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return FileError(errno != 0 ? errno : EIO);
    return bytes;
}

std::string FileContentProblem(const FileProblem& problem, std::uint64_t limit) {
    if (problem.error != 0)
        return std::strerror(problem.error);
    switch (problem.refusal) {
    case FileRefusal::None:
        return {};
    case FileRefusal::NotRegularFile:
        return "not a regular file";
    case FileRefusal::TooLarge:
        if (limit % (1u << 20) == 0)
            return "larger than " + std::to_string(limit >> 20) + " MiB, the most that is read";
        return "larger than " + std::to_string(limit) + " bytes, the most that is read";
    }
    return {};
}

} // namespace tambrix
