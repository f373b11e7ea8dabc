#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// What one process has loaded: its id, its executable's full path and the full paths of its modules, the
// executable's among them, in load order (UTF-8, as Windows spells them).
struct ProcessModules {
    std::uint32_t pid = 0;
    std::string executable;
    std::vector<std::string> modules;
};

} // namespace tambrix::platform::windows
