#pragma once

#include "platform/linux/FileIdentity.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tambrix::platform::linuxos {

// What one read of a process gave: its maps text (valid only during the call it is handed to) and what
// stat() of its exe link gave (nullopt when that failed).
struct ProcessRead {
    int pid = 0;
    std::string_view maps;
    std::optional<FileIdentity> exe;
};

// Reads the maps and the exe link's identity of each process of `pids` under the /proc directory `rootFd`,
// and calls `take` with each process whose maps could be read and are not empty, in the order of `pids`.
// The kernel's writing of maps text is nearly all of a scan's time, and it runs for one process at a time
// per reader: with many processes, up to `helpers` threads read ahead of the calling thread, which takes the
// reads in order (and reads itself what no helper has reached). A window of reads bounds the memory that
// waits to be taken. An exception from `take` ends the reads and is passed on once the helpers have ended.
void ReadProcesses(int rootFd, const std::vector<int>& pids, unsigned helpers,
                   const std::function<void(const ProcessRead&)>& take);

// How many helper threads suit a read of `processes` processes on this machine: none for a few processes
// (a thread's start would cost more than it saves) or on a single processor.
unsigned ReadHelpersFor(std::size_t processes);

} // namespace tambrix::platform::linuxos
