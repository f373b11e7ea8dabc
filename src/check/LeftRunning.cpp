/*
 * Turns the services' account of what still runs into terminal lines, passing each path through
 * TerminalText before it is quoted.
 */
#include "check/LeftRunning.h"

#include "base/TextEncoding.h"

namespace tambrix {

std::vector<std::string> LeftRunningLines(platform::SystemServices& services, const std::string& program) {
    std::vector<std::string> lines;
    if (const platform::StartedProcess started = services.startedProcess(); started.running)
        lines.push_back("tambrix: left " + TerminalText(program) + " running as process " +
                        std::to_string(started.pid));
    // A process whose executable path is empty still gets its line, as "a process", because the
    // pid is enough to find it.
    for (const platform::RunningProcess& process : services.otherRunningProgramProcesses())
        lines.push_back(
            "tambrix: left " +
            (process.executable.empty() ? std::string("a process") : TerminalText(process.executable)) +
            " (started by the program) running as process " + std::to_string(process.pid));
    return lines;
}

} // namespace tambrix
