#pragma once

#include "platform/windows/ProcessModules.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// What one process of the process list is: its id and its executable's file name (no path).
struct ProcessName {
    std::uint32_t pid = 0;
    std::string exeFile;
};

// Every process of the machine as the process snapshot lists it, by ascending id (the idle process 0
// left out).
std::vector<ProcessName> ListProcesses();

// The modules of one process (module snapshot), the executable's first; nullopt when the process cannot be
// opened or read (it ended, it is protected, it belongs to another user), with the Win32 error code in
// `error` when that is given.
std::optional<ProcessModules> ReadProcessModules(std::uint32_t pid, DWORD* error = nullptr);
using ModuleReader = std::function<std::optional<ProcessModules>(std::uint32_t pid, DWORD* error)>;

// The modules of every process that can be read, by ascending id; or of only the processes in `only`,
// when it is not empty. A process that cannot be read is left out.
std::vector<ProcessModules> ScanProcesses(const std::vector<std::uint32_t>& only = {});

} // namespace tambrix::platform::windows
