#pragma once

#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace tambrix::testing {

// A process that the test owns, killed at the end of the test, also when the test fails. It is one the test
// started, or one whose pid the test learnt while the process surely ran (a program that the test's check
// started and that runs for half a minute). The process is held by a pidfd opened at once, so a signal
// reaches that process or none: once it has ended and been reaped, by the test or by whoever reaps it, its
// pid may belong to another process.
class ProcessGuard {
public:
    explicit ProcessGuard(int started = 0) { own(started); }
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;
    ~ProcessGuard() {
        signal(SIGKILL);
        release();
    }

    // Holds `started` (0: none) instead of the process held so far, which is left as it is.
    void own(int started) {
        release();
        m_pid = started;
        m_descriptor = started > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, started, 0)) : -1;
    }
    // Sends `number` to the process held; false when there is none or it has been reaped.
    bool signal(int number) const {
        // The system calls themselves: the C library's header for them declares no C linkage.
        return m_descriptor >= 0 && ::syscall(SYS_pidfd_send_signal, m_descriptor, number, nullptr, 0) == 0;
    }
    int pid() const { return m_pid; }

private:
    void release() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
        m_pid = 0;
    }

    int m_pid = 0;
    int m_descriptor = -1;
};

} // namespace tambrix::testing
