#pragma once

#include "platform/RunningProcess.h"

#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

using platform::ProcessError;
using platform::RunningProcess;

// The processes that a list of "--pid" arguments names, under a /proc root: a decimal number is that
// process, any other text every process that runs an executable and goes by that name: the executable's
// file name, the base name of the argv[0] it was started with, or its comm name when that is whole
// (shorter than the 15 bytes the kernel keeps of it). Each process appears once, by ascending pid. Throws
// ProcessError for a process id that does not exist or whose maps cannot be read, and for a name that no
// readable process runs.
std::vector<RunningProcess> SelectProcesses(const std::string& procRoot,
                                            const std::vector<std::string>& wanted);

// The path of the process's executable (its exe link, without the " (deleted)" of a replaced file); empty
// when it cannot be read.
std::string ExecutableOf(const std::string& procRoot, int pid);

} // namespace tambrix::platform::linuxos
