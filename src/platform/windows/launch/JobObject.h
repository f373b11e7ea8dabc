#pragma once

#include "platform/windows/UniqueHandle.h"

#include <cstdint>
#include <vector>

namespace tambrix::platform::windows {

// A job object of our own that holds a started program's processes: every process it starts is in the job
// too. Closing the job leaves its processes running (it has no kill-on-close limit).
class JobObject {
public:
    // Throws ProgramStartError with the system's message when no job can be made.
    JobObject();

    // Puts `process` into the job. Throws ProgramStartError with the system's message when it cannot.
    void assign(HANDLE process);

    // How many processes of the job still run, and how many were ever in it.
    struct Count {
        std::uint32_t active = 0;
        std::uint32_t total = 0;
    };
    Count count() const;

    // The ids of the job's running processes.
    std::vector<std::uint32_t> processIds() const;

    // Ends every process of the job with exit code `exitCode`.
    void terminate(unsigned exitCode);

private:
    UniqueHandle m_job;
};

} // namespace tambrix::platform::windows
