#pragma once

#include "platform/linux/proc/ProcScanner.h"

#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tambrix::platform::linuxos {

// Watches a started process and every process it makes, to learn what each of them mapped: a program that
// ends at once (a command-line tool), or a wrapper whose children end before anyone could read their
// /proc/PID/maps, would otherwise leave nothing to survey.
//
// The process is traced (ptrace, PTRACE_SEIZE) for its fork, vfork, clone, exec and exit events; the
// processes and threads it makes are traced in turn, as the kernel attaches them. The tracing runs on a
// thread of its own that passes every other stop on at once (signals are delivered, job-control stops kept),
// so the program never waits for the check, not even while the check waits for the user. At an exec event
// the thread reads the new image's maps (its executable and loader), at the exit event of a process its
// whole maps and exe link, and lets it go on; release() lets every traced process go at any time. The
// process must not be traced by anyone else, and under the Yama "relational" rule it must still be a
// descendant of this process when start() is called. A traced program cannot trace processes itself.
class ExitWatch {
public:
    // Starts to trace `pid`; nullptr when the system does not allow it (ptrace restricted, already traced,
    // no such process). `procRoot` is where maps are read.
    static std::unique_ptr<ExitWatch> start(int pid, std::string procRoot = "/proc");

    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;
    // Lets every traced process go, as release() does.
    ~ExitWatch();

    int pid() const { return m_pid; }
    // True once the started process has ended while watched.
    bool ended() const;
    // True once the started process and every process it made while watched have ended.
    bool allEnded() const;
    // What the started process mapped when it exited; nullopt while it runs, after a release before its end,
    // or when its maps could not be read at its exit.
    std::optional<ProcessCapture> exitCapture() const;

    // One look at a watched process: right after it executed a new image, or at its exit.
    struct Capture {
        ProcessCapture process;
        bool atExit = false;
    };
    // Every look taken so far, in the order taken.
    std::vector<Capture> captures() const;
    // The watched processes (not threads) that have not ended, by ascending pid; after a release, those that
    // were running when they were let go.
    std::vector<int> runningProcesses() const;
    // How many processes were made, executed an image or ended while watched: a change of it means the
    // program's processes are still busy.
    std::uint64_t events() const;

    // Stops tracing: every traced process goes on untraced. Returns once the watch thread has ended.
    void release();
    // The same without waiting: the watch thread lets the processes go within moments and then ends.
    void requestRelease();

private:
    ExitWatch(int pid, std::string procRoot);
    void run();
    // Handles one reported state change of the traced thread `tid`; `releasing` detaches it at its stop.
    void handle(int tid, int status, bool releasing);
    void onEvent(int tid, int event, bool releasing);
    void capture(int tid, bool atExit);
    void forget(int tid);
    void letGo();

    const int m_pid;
    const std::string m_procRoot;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_releaseRequested = false;
    bool m_ended = false;
    std::uint64_t m_events = 0;
    std::vector<Capture> m_captures;
    std::set<int> m_traced;    // every traced thread, processes included (watch thread; copied under lock)
    std::set<int> m_processes; // those of m_traced that lead a process of their own
    std::set<int> m_unsure;    // made by clone: a thread or a process, found out at its exit
    std::promise<bool> m_attached;
    std::thread m_thread;
};

} // namespace tambrix::platform::linuxos
