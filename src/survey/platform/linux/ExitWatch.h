#pragma once

#include "survey/platform/linux/ProcScanner.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tambrix::platform::linuxos {

// Watches one started process for its end, to learn the mappings it had when it exited: a program that
// ends at once (a command-line tool) is gone before anyone could read its /proc/PID/maps otherwise.
//
// The process is traced (ptrace, PTRACE_SEIZE) for its exit event alone. The tracing runs on a thread of
// its own that passes every other stop on at once (signals are delivered, job-control stops kept), so the
// program never waits for the check, not even while the check waits for the user. At the exit event the
// thread reads the process's maps and exe link and lets the process go on ending; release() lets a running
// process go at any time. The process must not be traced by anyone else, and under the Yama "relational"
// rule it must still be a descendant of this process when start() is called.
class ExitWatch {
public:
    // Starts to trace `pid`; nullptr when the system does not allow it (ptrace restricted, already traced,
    // no such process). `procRoot` is where its maps are read.
    static std::unique_ptr<ExitWatch> start(int pid, std::string procRoot = "/proc");

    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;
    // Lets the process go, as release() does.
    ~ExitWatch();

    int pid() const { return m_pid; }
    // True once the process has ended while watched.
    bool ended() const;
    // What the process mapped when it exited; nullopt while it runs, after a release before its end, or
    // when its maps could not be read at its exit.
    std::optional<ProcessCapture> exitCapture() const;
    // Stops tracing: a running process goes on untraced. Returns once the watch thread has ended.
    void release();
    // The same without waiting: the watch thread lets the process go within moments and then ends.
    void requestRelease();

private:
    ExitWatch(int pid, std::string procRoot);
    void run();
    // Handles one reported state change; false once the process is gone or no longer traced.
    bool handle(int status, bool letGo);
    void letGo();

    const int m_pid;
    const std::string m_procRoot;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_releaseRequested = false;
    bool m_ended = false;
    std::optional<ProcessCapture> m_capture;
    std::promise<bool> m_attached;
    std::thread m_thread;
};

} // namespace tambrix::platform::linuxos
