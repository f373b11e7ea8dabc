#pragma once

#include <csignal>

namespace tambrix::testing {

// Kills the process `pid` (when above 0) at the end of a test, also when the test fails.
struct ProcessGuard {
    explicit ProcessGuard(int started = 0) : pid(started) {}
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;
    ~ProcessGuard() {
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }

    int pid;
};

} // namespace tambrix::testing
