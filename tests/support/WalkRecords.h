#pragma once

#include "platform/SystemServices.h"

#include <vector>

// Every record of a module walk or a task walk of a back end, in walk order.
namespace tambrix::testing {

inline std::vector<platform::ModuleEntry> WalkedModules(platform::SystemServices& services) {
    std::vector<platform::ModuleEntry> modules;
    const auto walk = services.walkModules();
    for (platform::ModuleEntry module; walk->next(module);)
        modules.push_back(module);
    return modules;
}

inline std::vector<platform::TaskEntry> WalkedTasks(platform::SystemServices& services) {
    std::vector<platform::TaskEntry> tasks;
    const auto walk = services.walkTasks();
    for (platform::TaskEntry task; walk->next(task);)
        tasks.push_back(task);
    return tasks;
}

} // namespace tambrix::testing
