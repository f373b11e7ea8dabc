#pragma once

#include "platform/RunningProcess.h"
#include "platform/windows/ProcessScan.h"

#include <string>
#include <vector>

namespace tambrix::platform::windows {

// The processes that a list of "--pid" arguments names among `listed` (the process list): a decimal number
// is that process, any other text every process whose executable's file name is that text, letter case
// aside, with or without ".exe". `readModules` reads a process's modules (ReadProcessModules; tests give
// their own). Each process appears once, by ascending id, with its executable's full path. Throws
// ProcessError for an id that no process has ("no process with id N"), for one whose modules cannot be read
// ("cannot read the modules of process N: <the system's text>"), and for a name that no readable process
// runs ("no process that can be read runs a program named X").
std::vector<RunningProcess> SelectProcesses(const std::vector<ProcessName>& listed,
                                            const std::vector<std::string>& wanted,
                                            const ModuleReader& readModules = ReadProcessModules);

} // namespace tambrix::platform::windows
