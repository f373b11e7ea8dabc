#pragma once

#include "platform/SystemServices.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/launch/Breakpoints.h"
#include "platform/linux/launch/ElfDynamicSymbols.h"
#include "platform/linux/proc/ProcScanner.h"

#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tambrix::platform::linuxos {

// Watches a started process and every process it makes, to learn what each of them mapped: a program that
// ends at once (a command-line tool), a wrapper whose children end before anyone could read their
// /proc/PID/maps, or a library loaded and unloaded again would otherwise leave nothing to survey.
//
// The process is traced (ptrace, PTRACE_SEIZE) for its fork, vfork, clone, exec and exit events; the
// processes and threads it makes are traced in turn, as the kernel attaches them. Where breakpoints are
// supported (BreakpointsSupported), each process also stops at the dynamic loader's debugger hook, which the
// loader calls before and after every load and unload, and at the C library's execve, execveat and ptrace.
// The tracing runs on a thread of its own that passes every other stop on at once (signals are delivered,
// job-control stops kept), so the program never waits for the check, not even while the check waits for
// the user. The maps are read at every exec, at the loader's hook, before an exec and at every exit.
//
// The watch changes nothing that the program does. Before a process of a user other than root executes a
// program that would gain privileges (set-user-ID, set-group-ID, file capabilities: the kernel does not grant
// them to a traced process), and at a process's first ptrace call (a debugger or a tracer, which cannot
// trace while it or its child is traced), that process is let go untraced; for a ptrace call its
// descendants, and the process it attaches to, are let go too. Each of these is a caveat. release() puts
// every breakpoint back before it lets a process go, so nothing of the watch stays in the program.
//
// The process must not be traced by anyone else, and under the Yama "relational" rule it must still be a
// descendant of this process when start() is called.
class ExitWatch {
public:
    // Starts to trace `pid`; nullptr when the system does not allow it (ptrace restricted, already traced,
    // no such process). `procRoot` is where maps are read. Throws std::system_error when no thread can be
    // made for the watch.
    static std::unique_ptr<ExitWatch> start(int pid, std::string procRoot = "/proc");

    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;
    // Lets every traced process go, as release() does.
    ~ExitWatch();

    int pid() const { return m_pid; }
    // True once the started process has ended while watched, or was let go.
    bool ended() const;
    // True once the started process and every process it made while watched have ended or were let go.
    bool allEnded() const;
    // What the started process mapped when it exited; nullopt while it runs, after a release before its end,
    // or when its maps could not be read at its exit.
    std::optional<ProcessCapture> exitCapture() const;

    // One look at a watched process: right after it executed a new image, at the loader's hook, just before
    // an exec, or at its exit.
    struct Capture {
        ProcessCapture process;
        bool atExit = false;
    };
    // Every look taken so far, in the order taken.
    std::vector<Capture> captures() const;
    // The watched processes (not threads) that have not ended, by ascending pid; after a release, those that
    // were running when they were let go. Processes let go early (stepped aside from) are not among them.
    std::vector<int> runningProcesses() const;
    // The processes let go before the release, by ascending pid, whether they still run or not.
    std::vector<int> processesLetGo() const;
    // The threads that are in a job-control stop (SIGSTOP, SIGTSTP, ...): they do nothing until continued.
    std::set<int> stoppedThreads() const;
    // How many processes were made, executed an image or ended while watched: a change of it means the
    // program's processes are still busy.
    std::uint64_t events() const;
    // How many times a process stopped at a breakpoint.
    std::uint64_t breakpointStops() const;
    // What the watch did differently from a start without it, or could not see, in the order it happened.
    std::vector<StartCaveat> caveats() const;

    // Stops tracing: every traced process goes on untraced. Returns once the watch thread has ended.
    void release();
    // The same without waiting: the watch thread lets the processes go within moments and then ends.
    void requestRelease();

private:
    // What the watch thread knows of one traced process.
    struct Process {
        int parent = 0;                       // the traced process that made it; 0 for the started one
        std::shared_ptr<BreakpointSet> space; // shared with its parent while it is a vfork child
        bool rearmAtVforkDone = false;        // a vfork child let go took the shared breakpoints out
        bool executed = false;                // has executed an image of its own since it was made
    };

    ExitWatch(int pid, std::string procRoot);
    void run();
    // Handles one reported state change of the traced thread `tid`; `releasing` detaches it at its stop.
    void handle(int tid, int status, bool releasing);
    void onEvent(int tid, int event, bool releasing);
    // A SIGTRAP stop of `tid` at a breakpoint; false when the trap is not one of ours.
    bool onBreakpoint(int tid, bool releasing);
    void onNewTask(int parent, int child, int event);
    // Sets the breakpoints that the look's maps allow: right after an exec (`loader`) the loader's hook,
    // once the C library is mapped its functions.
    void armFunctions(int process, const ProcessCapture& look, bool loader);
    // Reads the maps of `tid` and keeps them (with `onlyWhenNew`, only when they show a file not seen in
    // that process before); false when they cannot be read. `look` receives what was read.
    bool capture(int tid, bool atExit, ProcessCapture* look = nullptr, bool onlyWhenNew = false);
    void forget(int tid);
    // Lets the processes `roots` go untraced (with their descendants when `withDescendants`); `stopped` is
    // the thread that is stopped now, detached last, once the others have been (at their next stop).
    void stepAside(const std::vector<int>& roots, bool withDescendants, int stopped,
                   std::vector<StartCaveat> caveats);
    void detach(int tid, int signal);
    void resume(int tid, int signal);
    void addCaveat(StartCaveat caveat);
    int leaderOf(int tid) const;
    // Lets every traced process go; `bell` is the bell's process, reaped meanwhile, or 0.
    void letGo(int bell);
    // Makes the bell: a process of this thread that ends when m_bellRope is closed. Its pid; 0 when none
    // could be made.
    int startBell();

    const int m_pid;
    const std::string m_procRoot;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    FileDescriptor m_bellRope; // writing end of the bell's pipe, closed to ring it
    bool m_releaseRequested = false;
    bool m_ended = false;
    std::uint64_t m_events = 0;
    std::uint64_t m_breakpointStops = 0;
    std::vector<Capture> m_captures;
    std::vector<StartCaveat> m_caveats;
    std::set<int> m_traced;    // every traced thread, processes included (watch thread; copied under lock)
    std::set<int> m_processes; // those of m_traced that lead a process of their own
    std::set<int> m_letGo;     // processes let go before the release
    std::set<int> m_stopped;   // threads in a job-control stop

    // The watch thread's own.
    std::map<int, int> m_leaders;   // thread -> the process it belongs to
    std::map<int, Process> m_known; // by process
    std::set<int> m_detachAtStop;   // threads of processes being let go
    // By the file's device and inode: where the functions we stop at lie.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::optional<ElfSymbolOffsets>> m_symbols;
    // By process: the files its kept looks show.
    std::map<int, std::set<std::pair<std::uint64_t, std::uint64_t>>> m_seenFiles;
    std::promise<bool> m_attached;
    std::thread m_thread;
};

} // namespace tambrix::platform::linuxos
