#include "platform/kit/DefaultProfileDirectory.h"

#include <cstdlib>

namespace tambrix::platform {

std::string kit::DefaultProfileDirectory() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/tambrix";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/tambrix";
}

} // namespace tambrix::platform
