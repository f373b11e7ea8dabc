#pragma once

#include "platform/RunningProcess.h"

#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

using platform::ProcessError;
using platform::RunningProcess;

// The processes that a list of "--pid" arguments names, under a /proc root: a decimal number is that
// process, any other text every process whose executable's file name is that text. Each process appears
// once, by ascending pid. Throws ProcessError for a process id that does not exist or whose maps cannot be
// read, and for a name that no readable process runs.
std::vector<RunningProcess> SelectProcesses(const std::string& procRoot,
                                            const std::vector<std::string>& wanted);

} // namespace tambrix::platform::linuxos
