/*
 * Looks a bare program name up in the directories of PATH, left to right, and falls back to the
 * name itself, so the result is never a sign of success.
 */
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

} // namespace

std::string ProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0)
        return name;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        const std::string candidate = directory.empty() ? name : std::string(directory) + '/' + name;
        if (isExecutableFile(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return name;
        // Steps past the colon: "/bin:" leaves an empty rest, so the next pass tries one last
        // empty entry and then stops.
        rest.remove_prefix(colon + 1);
    }
}

} // namespace tambrix::platform::linuxos
