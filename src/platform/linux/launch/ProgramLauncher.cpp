#include "platform/linux/launch/ProgramLauncher.h"

#include "base/AsciiCase.h"
#include "base/FileContent.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/LinuxFile.h"
#include "platform/linux/launch/ExecPrivileges.h"
#include "platform/linux/launch/ExitWatch.h"
#include "platform/linux/launch/ProgramEnd.h"
#include "platform/linux/launch/ThreadStates.h"
#include "platform/linux/proc/ExecutableKind.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

using Clock = std::chrono::steady_clock;

// How often the settle wait dispatches messages and looks at the program's mappings and threads.
constexpr std::chrono::milliseconds PollInterval{10};

// How many looks in a row must find a watched program idle. Two would do for a program that waits for its
// user; the third covers a thread that waits for a reply that comes in a moment (a display server's answer
// at start-up on a busy machine), at the cost of 10 ms.
constexpr int IdleLooks = 3;

// A close-on-exec copy of `descriptor` numbered 3 or above, so that putting /dev/null on standard input
// and output in the program can never overwrite it (when this process runs with 0 or 1 closed).
FileDescriptor aboveStandardStreams(FileDescriptor descriptor) {
    if (!descriptor.valid() || descriptor.get() > STDERR_FILENO)
        return descriptor;
    return FileDescriptor(::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

// What runs a file that the system cannot execute itself, as execvp does.
constexpr const char* kShell = "/bin/sh";

// Everything the new processes need, made before fork: after fork only async-signal-safe calls are made.
struct ChildPlan {
    const char* program = nullptr;
    const char* directory = nullptr; // the program's current directory; null: ours
    std::vector<char*> argv;
    // A file that the system cannot execute and that is no image (a script without "#!") runs with
    // /bin/sh, as execvp runs it; empty for an image (an ELF file of another machine stays refused).
    std::vector<char*> shellArgv;
    int nullDevice = -1;
    int reportPipe = -1;
    int goReader = -1; // end of file here lets the new processes go on
    int goWriter = -1;
    struct sigaction defaultAction {};
    sigset_t emptyMask{};
};

void writeInt(int descriptor, int value) {
    while (::write(descriptor, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

// Blocks until the parent closes its end of the go pipe (end of file).
void waitForGo(int goReader) {
    char byte;
    while (::read(goReader, &byte, 1) < 0 && errno == EINTR) {
    }
}

// Runs in the intermediate process: forks the program and ends once the parent lets it, so that the program
// is left to init (or the nearest subreaper) and its exit never leaves a zombie of ours. Until then the
// program is a descendant of ours, which the exit watch needs to attach to it. Never returns.
[[noreturn]] void runIntermediate(const ChildPlan& plan) {
    ::close(plan.goWriter);
    const pid_t program = ::fork();
    if (program < 0)
        ::_exit(1);
    if (program > 0) {
        waitForGo(plan.goReader);
        ::_exit(0);
    }

    ::setsid();
    ::dup2(plan.nullDevice, STDIN_FILENO);
    ::dup2(plan.nullDevice, STDOUT_FILENO);
    ::dup2(plan.nullDevice, STDERR_FILENO);
    // Ignored signals and the blocked mask survive exec; the program gets the defaults.
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &plan.defaultAction, nullptr);
    ::sigprocmask(SIG_SETMASK, &plan.emptyMask, nullptr);
    // No descriptor of ours beyond the standard three reaches the program (kernels before 5.11 cannot
    // do this; descriptors opened close-on-exec, as ours are, are closed by exec all the same).
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);

    // The pid first, then, only when exec fails, its errno; a successful exec closes the pipe.
    writeInt(plan.reportPipe, static_cast<int>(::getpid()));
    waitForGo(plan.goReader);
    if (plan.directory == nullptr || ::chdir(plan.directory) == 0) {
        ::execv(plan.program, plan.argv.data());
        if (errno == ENOEXEC && !plan.shellArgv.empty())
            ::execv(kShell, plan.shellArgv.data());
    }
    writeInt(plan.reportPipe, errno);
    ::_exit(127);
}

// Reads up to `wanted` bytes into `buffer` until end of file; the number of bytes read.
std::size_t readUntilEnd(int descriptor, std::array<char, 2 * sizeof(int)>& buffer, std::size_t wanted) {
    std::size_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = ::read(descriptor, buffer.data() + filled, wanted - filled);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    return filled;
}

ProgramStartError systemError(int code) {
    return ProgramStartError::system(std::strerror(code));
}

// The exec in the new process failed with this errno.
struct ExecFailed {
    int code = 0;
};

// Starts the program as planned: its pid once exec has succeeded. `beforeExec` is called with the pid while
// the program waits just before its exec (and is still our descendant). Throws ProgramStartError, or
// ExecFailed when the exec itself failed.
int spawn(ChildPlan& plan, const std::function<void(int)>& beforeExec) {
    FileDescriptor nullDevice = aboveStandardStreams(FileDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC)));
    if (!nullDevice.valid())
        throw systemError(errno);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw systemError(errno);
    FileDescriptor reader = aboveStandardStreams(FileDescriptor(ends[0]));
    FileDescriptor writer = aboveStandardStreams(FileDescriptor(ends[1]));
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw systemError(errno);
    FileDescriptor goReader = aboveStandardStreams(FileDescriptor(ends[0]));
    FileDescriptor goWriter = aboveStandardStreams(FileDescriptor(ends[1]));
    if (!reader.valid() || !writer.valid() || !goReader.valid() || !goWriter.valid())
        throw systemError(errno);
    plan.nullDevice = nullDevice.get();
    plan.reportPipe = writer.get();
    plan.goReader = goReader.get();
    plan.goWriter = goWriter.get();

    const pid_t intermediate = ::fork();
    if (intermediate < 0)
        throw systemError(errno);
    if (intermediate == 0)
        runIntermediate(plan);

    writer.reset(); // else the reads below would never see the end of the pipe
    goReader.reset();
    std::array<char, 2 * sizeof(int)> report{};
    int pid = 0;
    const bool forked = readUntilEnd(reader.get(), report, sizeof(int)) == sizeof(int);
    if (forked) {
        std::copy_n(report.data(), sizeof pid, reinterpret_cast<char*>(&pid));
        if (beforeExec)
            beforeExec(pid);
    }
    goWriter.reset(); // lets the intermediate end and the program go on to its exec
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
    if (!forked)
        throw systemError(EAGAIN); // the intermediate process could not fork the program

    std::array<char, 2 * sizeof(int)> rest{};
    if (readUntilEnd(reader.get(), rest, sizeof(int)) == sizeof(int)) {
        ExecFailed failure;
        std::copy_n(rest.data(), sizeof failure.code, reinterpret_cast<char*>(&failure.code));
        throw failure;
    }
    return pid;
}

// The maps of a process, or why they cannot be read.
FileContent mapsOf(const LaunchOptions& options, int pid) {
    return ReadFileContent(options.procRoot + "/" + std::to_string(pid) + "/maps");
}

// The processes that the watch let go before the release and that still run.
std::vector<int> runningLetGo(const LaunchOptions& options, const ExitWatch* watch) {
    std::vector<int> pids;
    if (watch)
        for (const int pid : watch->processesLetGo())
            if (ProcessRuns(options.procRoot, pid))
                pids.push_back(pid);
    return pids;
}

// What tells whether the program's processes are still busy: the maps of the started process, of every
// other watched process that runs and of those let go that still run, and the watch's count of processes
// made, executed and ended. Empty when nothing of the program runs any more (the started process's maps are
// gone or empty, as a zombie's are, and no watched process runs).
std::string activityOf(int pid, const LaunchOptions& options, const ExitWatch* watch) {
    std::string activity;
    if (!(watch && watch->ended())) {
        if (FileContent maps = mapsOf(options, pid))
            activity = std::move(*maps);
        else if (ProcessRuns(options.procRoot, pid))
            activity = "(runs, its maps not readable)"; // a privileged program: it has not ended
    }
    if (!watch)
        return activity;
    std::vector<int> others = watch->runningProcesses();
    const std::vector<int> letGo = runningLetGo(options, watch);
    others.insert(others.end(), letGo.begin(), letGo.end());
    for (const int other : others)
        if (other != pid)
            activity += mapsOf(options, other).value_or(std::string());
    if (activity.empty() && watch->allEnded() && letGo.empty())
        return activity;
    return activity + "#" + std::to_string(watch->events());
}

// A thread that sleeps for a time it asked for is taken to wake at most this long after that time.
constexpr auto WakeGrace = std::chrono::milliseconds(100);

// The threads of the program's processes at one look, each with the moment since when it has been the same;
// nullopt when some process cannot be read that closely.
class ThreadLook {
public:
    // Reads the threads of `pids`; false when one of them cannot be read closely.
    bool read(const std::string& procRoot, const std::vector<int>& pids, Clock::time_point now) {
        std::vector<std::pair<int, ThreadState>> current;
        for (const int pid : pids) {
            const auto threads = ReadThreadStates(procRoot, pid);
            if (!threads)
                return false;
            for (const ThreadState& thread : *threads)
                current.emplace_back(pid, thread);
        }
        std::map<int, Clock::time_point> since;
        std::map<int, Clock::time_point> wakes;
        for (const auto& [pid, thread] : current) {
            const auto before = m_since.find(thread.tid);
            const bool same = before != m_since.end() && std::find(m_threads.begin(), m_threads.end(),
                                                                   std::pair(pid, thread)) != m_threads.end();
            since[thread.tid] = same ? before->second : now;
            if (thread.wait == ThreadWait::Timed) {
                // A sleep for a span began before the first look that found it; one until a moment ends when
                // the clock gets there. A sleep that was read before keeps the end read then.
                const auto known = m_wakes.find(thread.tid);
                wakes[thread.tid] = same && known != m_wakes.end()
                                        ? known->second
                                        : (thread.sleepFromLook ? now : since[thread.tid]) +
                                              std::chrono::nanoseconds(thread.sleepNanoseconds);
            }
        }
        m_changed = current != m_threads;
        m_threads = std::move(current);
        m_since = std::move(since);
        m_wakes = std::move(wakes);
        return true;
    }
    // True when nothing changed since the last look.
    bool unchanged() const { return !m_changed; }

    // What keeps the program from counting as settled, or what it waits for, at one look.
    struct Idleness {
        bool idle = true;
        std::vector<std::pair<int, Clock::duration>> sleepsPastLimit; // process, time left
        std::vector<int> stopped;                                     // processes stopped by job control
    };
    // Every thread waits: for input, stopped by job control (also as `stopped` tells, the threads that the
    // watch keeps in their job-control stop), in a sleep that ends after `deadline`, or in any other sleep
    // once it has lasted `allowance`. A sleep that ends before `deadline` is waited for, until it is past.
    Idleness idle(Clock::time_point now, Clock::duration allowance, Clock::time_point deadline,
                  const std::set<int>& stopped) const {
        Idleness result;
        for (const auto& [pid, thread] : m_threads) {
            ThreadWait wait = thread.wait;
            if (stopped.contains(thread.tid))
                wait = ThreadWait::Stopped;
            switch (wait) {
            case ThreadWait::None:
                result.idle = false;
                break;
            case ThreadWait::Input:
                break;
            case ThreadWait::Stopped:
                if (std::find(result.stopped.begin(), result.stopped.end(), pid) == result.stopped.end())
                    result.stopped.push_back(pid);
                break;
            case ThreadWait::Timed: {
                const Clock::time_point wakes = m_wakes.at(thread.tid);
                if (wakes > deadline) {
                    result.sleepsPastLimit.emplace_back(pid, wakes - now);
                    break;
                }
                if (now < wakes + WakeGrace) {
                    result.idle = false;
                    break;
                }
                // Past its end and still asleep: the sleep was longer than it read. Judged as any sleep.
                [[fallthrough]];
            }
            case ThreadWait::Other:
                if (now - m_since.at(thread.tid) < allowance)
                    result.idle = false;
                break;
            }
        }
        return result;
    }

private:
    std::vector<std::pair<int, ThreadState>> m_threads;
    std::map<int, Clock::time_point> m_since;
    std::map<int, Clock::time_point> m_wakes;
    bool m_changed = true;
};

// Seconds with one decimal, for a message.
std::string secondsText(Clock::duration span) {
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(span).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

struct SettleOutcome {
    SettledBy by = SettledBy::Exit;
    std::vector<platform::StartCaveat> caveats;
};

// The caveats of a wait that settled with threads asleep past the limit or stopped.
void noteIdleness(const ThreadLook::Idleness& idleness, std::vector<platform::StartCaveat>& caveats) {
    for (const auto& [pid, left] : idleness.sleepsPastLimit)
        caveats.push_back({"sleep", pid,
                           "process " + std::to_string(pid) + " sleeps " + secondsText(left) +
                               " more, past the wait's limit: what it maps after that is not listed"});
    for (const int pid : idleness.stopped)
        caveats.push_back({"stopped", pid,
                           "process " + std::to_string(pid) +
                               " is stopped (by a signal): what it maps once it is continued is not listed"});
}

// Waits until the program has settled, everything of the program has ended or the limit is reached (see
// LaunchProgram). When `imageName` is not empty (a Windows program, lower case), settling counts only once
// the maps name a file of that name: the program's own image, or the built-in image that wine maps in its
// place for programs it brings itself (notepad.exe in a prefix's system32 is only a placeholder for it).
// Until then wine is still coming up.
SettleOutcome waitUntilSettled(int pid, const LaunchOptions& options, const std::function<void()>& dispatch,
                               Clock::time_point deadline, const std::string& imageName,
                               const ExitWatch* watch) {
    const std::string imageLine = imageName.empty() ? std::string() : "/" + imageName + "\n";
    const auto executed = [&](const std::string& maps) {
        return imageLine.empty() || LowerAscii(maps).find(imageLine) != std::string::npos;
    };
    const Clock::time_point began = Clock::now();
    SettleOutcome outcome;
    std::string last = activityOf(pid, options, watch);
    if (last.empty())
        return outcome;
    bool imageSeen = executed(last);
    Clock::time_point lastChange = Clock::now();
    // Whether the threads can be read closely; once they cannot, the quiet time decides.
    bool close = watch != nullptr;
    ThreadLook threads;
    int idleLooks = 0;
    for (;;) {
        if (dispatch)
            dispatch();
        Clock::time_point now = Clock::now();
        if (!close && imageSeen && now - lastChange >= options.settle) {
            outcome.by = SettledBy::QuietTime;
            return outcome;
        }
        if (now >= deadline) {
            outcome.by = SettledBy::Limit;
            // Say what was seen: mappings that kept changing, or a program that kept running without a
            // change.
            const auto quiet = now - lastChange;
            outcome.caveats.push_back(
                {"limit", 0,
                 quiet < std::chrono::seconds(1)
                     ? std::string(
                           "the program's mappings were still changing when the wait for them ran out "
                           "after ") +
                           secondsText(now - began) + ": the result may be incomplete"
                     : "the program was still running when the wait for it ran out after " +
                           secondsText(now - began) + ", its mappings unchanged for the last " +
                           secondsText(quiet) + ": what it maps later is not listed"});
            return outcome;
        }
        Clock::duration pause = std::min<Clock::duration>(PollInterval, deadline - now);
        if (!close)
            pause = std::min<Clock::duration>(
                pause, std::max<Clock::duration>(lastChange + options.settle - now, Clock::duration::zero()));
        std::this_thread::sleep_for(pause);
        std::string current = activityOf(pid, options, watch);
        if (current.empty())
            return outcome;
        now = Clock::now();
        const bool changed = current != last;
        if (changed) {
            last.swap(current);
            lastChange = now;
            imageSeen = imageSeen || executed(last);
        }
        if (!close)
            continue;
        std::vector<int> pids = watch->runningProcesses();
        const std::vector<int> letGo = watch->processesLetGo();
        const bool startedLetGo = std::find(letGo.begin(), letGo.end(), pid) != letGo.end();
        if (!watch->ended() && !startedLetGo && std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
        // A process let go runs on untraced: its threads are judged where they can be read, and it is waited
        // for while it runs where they cannot (a privileged program).
        bool letGoBusy = false;
        for (const int other : runningLetGo(options, watch)) {
            if (ReadThreadStates(options.procRoot, other))
                pids.push_back(other);
            else
                letGoBusy = true;
        }
        if (!threads.read(options.procRoot, pids, now)) {
            close = false;
            outcome.caveats.push_back({"unreadable", 0,
                                       "the threads of the program's processes could not be read closely: "
                                       "the wait ended once their "
                                       "mappings had not changed for " +
                                           std::to_string(options.settle.count()) + " ms"});
            continue;
        }
        const ThreadLook::Idleness idleness =
            threads.idle(now, options.sleepAllowance, deadline, watch->stoppedThreads());
        if (!imageSeen || !idleness.idle || letGoBusy)
            idleLooks = 0;
        else if (changed || !threads.unchanged())
            idleLooks = 1;
        else
            ++idleLooks;
        if (idleLooks >= IdleLooks) {
            noteIdleness(idleness, outcome.caveats);
            outcome.by = SettledBy::Idle;
            return outcome;
        }
    }
}

// `path` as an absolute path, taken from our current directory when it is relative.
std::string absolutePath(const std::string& path) {
    std::optional<std::string> absolute = AbsolutePath(path);
    if (!absolute)
        throw systemError(errno);
    return std::move(*absolute);
}

bool isExecutableFile(const std::string& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindOnPath(const std::string& name) {
    std::string searchPath;
    if (const char* path = std::getenv("PATH")) {
        searchPath = path;
    } else {
        searchPath.resize(::confstr(_CS_PATH, nullptr, 0));
        if (!searchPath.empty())
            searchPath.resize(::confstr(_CS_PATH, searchPath.data(), searchPath.size()) - 1);
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = std::min(searchPath.find(':', begin), searchPath.size());
        const std::string directory = searchPath.substr(begin, end - begin);
        const std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        if (end == searchPath.size())
            return {};
        begin = end + 1;
    }
}

StartedProgram LaunchProgram(const std::string& given, const LaunchOptions& options,
                             const std::function<void()>& dispatch) {
    const Clock::time_point started = Clock::now();
    if (given.empty())
        throw systemError(ENOENT);
    // The program may start in another directory: every path it is given must not depend on ours.
    const std::string path = absolutePath(given);

    // Windows programs go to wine with the file as its first argument; everything else runs as it is. The
    // program's own arguments follow the file.
    std::string program = path;
    std::vector<std::string> arguments{path};
    Clock::time_point deadline = started + options.limit;
    std::string imageName;
    const ExecutableKind kind = ClassifyExecutable(path);
    if (kind == ExecutableKind::Pe || kind == ExecutableKind::Ne) {
        program = FindOnPath("wine");
        if (program.empty())
            throw ProgramStartError::noWine();
        program = absolutePath(program);
        arguments = {"wine", path};
        deadline = started + options.windowsLimit;
        // A 32-bit PE or 64-bit PE image is mapped from its file; a 16-bit NE program is read, not mapped.
        if (kind == ExecutableKind::Pe) {
            const auto slash = path.rfind('/');
            imageName = LowerAscii(slash == std::string::npos ? path : path.substr(slash + 1));
        }
    }

    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

    ChildPlan plan;
    plan.program = program.c_str();
    if (!options.workingDirectory.empty())
        plan.directory = options.workingDirectory.c_str();
    for (std::string& argument : arguments)
        plan.argv.push_back(argument.data());
    plan.argv.push_back(nullptr);
    if (kind == ExecutableKind::Other) {
        plan.shellArgv = {const_cast<char*>(kShell), program.data()};
        plan.shellArgv.insert(plan.shellArgv.end(), plan.argv.begin() + 1, plan.argv.end());
    }
    plan.defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&plan.defaultAction.sa_mask);
    sigemptyset(&plan.emptyMask);

    // A program that gains privileges by its exec would lose them when traced, so it runs untraced (unless
    // we are root, whose tracing keeps them).
    const ExecPrivilege privilege =
        ::geteuid() == 0 ? ExecPrivilege::None : ExecGrants(program, ::geteuid(), ::getegid());
    const bool trace = options.traceExit && privilege == ExecPrivilege::None;

    StartedProgram result;
    std::string watchFailure;
    try {
        result.pid = spawn(plan, [&](int pid) {
            if (!trace)
                return;
            try {
                result.exitWatch = ExitWatch::start(pid, options.procRoot);
            } catch (const std::system_error& error) {
                // No thread for the watch: the program must not run on unwatched. It waits before its exec.
                watchFailure = error.code().message();
                ::kill(pid, SIGKILL);
            }
        });
    } catch (const ExecFailed& failure) {
        result.exitWatch.reset();
        std::string reason = std::strerror(failure.code);
        // "No such file or directory" for a file that is there: it is the interpreter that is missing.
        if (failure.code == ENOENT && kind != ExecutableKind::Pe && kind != ExecutableKind::Ne)
            if (const std::string interpreter = InterpreterOf(path); !interpreter.empty())
                reason += " (" + interpreter + ")";
        throw ProgramStartError::system(reason);
    }
    if (!watchFailure.empty())
        throw ProgramStartError::system("no thread can be made to follow the program: " + watchFailure);
    result.untraced = trace && !result.exitWatch;
    if (options.traceExit && privilege != ExecPrivilege::None)
        result.caveats.push_back({"privileged", result.pid,
                                  path + " is a " + ExecPrivilegeName(privilege) +
                                      " program: it runs untraced, so that it keeps its privileges, and what "
                                      "its processes map can only be read where this user may read it"});
    SettleOutcome settled =
        waitUntilSettled(result.pid, options, dispatch, deadline, imageName, result.exitWatch.get());
    result.settledBy = settled.by;
    result.caveats.insert(result.caveats.end(), settled.caveats.begin(), settled.caveats.end());
    return result;
}

} // namespace tambrix::platform::linuxos
