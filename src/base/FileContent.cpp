#include "base/FileContent.h"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace tambrix {

FileContent ReadFileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {{}, errno};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return {{}, errno};
    return {std::move(content).str(), 0};
}

} // namespace tambrix
