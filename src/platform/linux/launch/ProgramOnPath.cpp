#include "platform/linux/launch/ProgramOnPath.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The folders searched: $PATH, or the system's default path when PATH is not set at all.
std::string searchPath() {
    if (const char* path = std::getenv("PATH"))
        return path;
    std::string defaults(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (defaults.empty() || ::confstr(_CS_PATH, defaults.data(), defaults.size()) == 0)
        return "/bin:/usr/bin";
    defaults.pop_back(); // the terminating zero that confstr counts
    return defaults;
}

} // namespace

std::optional<std::string> ProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    const std::string folders = searchPath();
    std::string_view rest = folders;
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Only absolute folders: an empty or relative entry would be taken from the current folder.
        if (folder.starts_with('/')) {
            const std::string candidate = std::string(folder) + (folder.ends_with('/') ? "" : "/") + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

} // namespace tambrix::platform::linuxos
