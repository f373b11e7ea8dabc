#pragma once

#include "platform/SystemServices.h"
#include "platform/windows/UniqueHandle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// A process just made, its first thread not yet running.
struct SuspendedProcess {
    UniqueHandle process;
    UniqueHandle thread;
    std::uint32_t pid = 0;
};

// Makes a process of the program file `path` (UTF-8; a relative path is taken from our current directory)
// with `arguments` after it on its command line (quoted as the C run-time library parses them), in
// `directory` (empty: ours), its window shown as `show` says, followed by the calling thread as its
// debugger together with every process it starts. A console program shares our console, in a process group
// of its own; the standard handles of every program read and write NUL, so nothing of it mixes into our
// output, and it inherits no other handle of ours. Its first thread waits until it is resumed. Throws
// ProgramStartError::system() with the system's message when the process cannot be made, and before any
// start for a path that is too long (RequireStartablePaths).
SuspendedProcess StartSuspendedUnderDebugger(const std::string& path,
                                             const std::vector<std::string>& arguments,
                                             const std::string& directory, ShowCommand show);

} // namespace tambrix::platform::windows
