#pragma once

#include <cstdint>
#include <string>

namespace tambrix::platform {

// One record of the module walk.
struct ModuleEntry {
    std::uint16_t handle = 0;
    std::string name;        // module name as the walk reports it
    std::uint16_t usage = 0; // outstanding loads of the module
    std::string path;        // full path of the module's file
};

// One record of the task walk: the task's executable module.
struct TaskEntry {
    std::uint16_t module = 0;
    std::string moduleName;
};

} // namespace tambrix::platform
