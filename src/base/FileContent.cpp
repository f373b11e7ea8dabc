#include "base/FileContent.h"

#include <cerrno>
#include <cstring>
#include <istream>

namespace tambrix {

FileContent ReadStreamContent(std::istream& in, std::uint64_t limit) {
    FileContent content;
    char buffer[65536];
    errno = 0;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (content.bytes.size() + static_cast<std::size_t>(in.gcount()) > limit)
            return {{}, 0, FileRefusal::TooLarge};
        content.bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return {{}, errno != 0 ? errno : EIO};
    return content;
}

std::string FileContentProblem(const FileContent& content, std::uint64_t limit) {
    if (content.error != 0)
        return std::strerror(content.error);
    switch (content.refusal) {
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
