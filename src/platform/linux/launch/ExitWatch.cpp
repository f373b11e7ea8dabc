#include "platform/linux/launch/ExitWatch.h"

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/launch/ElfDynamicSymbols.h"
#include "platform/linux/launch/ExecPrivileges.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

using Clock = std::chrono::steady_clock;

// Where the watch thread cannot sleep in its wait (no bell): how long it sleeps between two looks at the
// traced processes while they are quiet. A signal to the program waits at most this long before it is
// delivered; an ended program lingers this long in its exit.
constexpr auto kQuietInterval = std::chrono::milliseconds(2);
// The same while they are busy (an event came within kBusySpan): a process that forks, executes or loads a
// library waits in its stop until the thread looks, so a busy program is looked at often.
constexpr auto kBusyInterval = std::chrono::microseconds(100);
constexpr auto kBusySpan = std::chrono::milliseconds(50);

// How long a release waits for the running processes to stop for their detach before the thread ends anyway
// (which detaches them too, as the end of a tracing thread does).
constexpr auto kReleaseLimit = std::chrono::seconds(2);
// The bell's program: it copies its input until the input ends, then ends itself.
constexpr const char* kBellProgram = "/bin/cat";

// The file actions of one spawn, destroyed with the object.
class SpawnActions {
public:
    SpawnActions() : m_valid(::posix_spawn_file_actions_init(&m_actions) == 0) {}
    ~SpawnActions() {
        if (m_valid)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool valid() const { return m_valid; }
    posix_spawn_file_actions_t& get() { return m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_valid;
};

// How long a process that is let go early waits at its stop for the others let go with it.
constexpr auto kStepAsideLimit = std::chrono::milliseconds(500);

constexpr long kOptions = PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                          PTRACE_O_TRACECLONE | PTRACE_O_TRACEVFORKDONE;

// The functions a process stops at, in this order: the loader's hook, then the C library's.
// The functions a process stops at, and the loader's state that tells why it calls its hook.
const std::vector<std::string_view> kStopFunctions = {"_dl_debug_state", "execve", "execveat", "ptrace",
                                                      "_r_debug"};
constexpr std::size_t kRendezvous = 0;
constexpr std::size_t kExecve = 1;
constexpr std::size_t kExecveat = 2;
constexpr std::size_t kPtrace = 3;
constexpr std::size_t kLoaderState = 4;
// Where struct r_debug keeps r_state (after r_version, r_map and r_brk), and its value once a load or an
// unload is done (RT_CONSISTENT): only then can the maps show something new.
constexpr std::uint64_t kStateOffset = 24;
constexpr long kConsistent = 0;

// The kernel's si_code for a trap instruction.
constexpr int kTrapInstruction = 0x80;

long trace(__ptrace_request request, int pid, long data = 0) {
    return ::ptrace(request, pid, nullptr, reinterpret_cast<void*>(data));
}

bool isJobControlStop(int signal) {
    return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// A number of the thread's status file ("Tgid:", "PPid:"); `fallback` when it cannot be read.
int statusNumber(const std::string& procRoot, int tid, const char* key, int fallback) {
    const FileDescriptor file(
        ::open((procRoot + '/' + std::to_string(tid) + "/status").c_str(), O_RDONLY | O_CLOEXEC));
    char text[1024];
    const ssize_t got = file.valid() ? ::read(file.get(), text, sizeof text - 1) : -1;
    if (got <= 0)
        return fallback;
    text[got] = '\0';
    const std::string needle = std::string("\n") + key;
    const char* at = std::strstr(text, needle.c_str());
    if (!at)
        return fallback;
    at += needle.size();
    while (*at == '\t' || *at == ' ')
        ++at;
    int value = fallback;
    std::from_chars(at, text + got, value);
    return value;
}

// The process the thread `tid` belongs to (its thread group). A thread whose status cannot be read counts as
// a process of its own: it is then looked at as one, which at worst reads nothing.
int groupOf(const std::string& procRoot, int tid) {
    return statusNumber(procRoot, tid, "Tgid:", tid);
}

// The short name of the process's executable, for a message.
std::string commandName(const std::string& procRoot, int pid) {
    const FileDescriptor file(
        ::open((procRoot + '/' + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
    char text[64];
    const ssize_t got = file.valid() ? ::read(file.get(), text, sizeof text) : -1;
    if (got <= 0)
        return "?";
    std::string name(text, static_cast<std::size_t>(got));
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

#if defined(__x86_64__)
using Registers = user_regs_struct;
StepRegisters stepRegisters(const Registers& all) {
    return {all.rip, all.rsp, all.rax, all.rcx, all.r10};
}
void applyStep(Registers& all, const StepRegisters& step) {
    all.rip = step.ip;
    all.rsp = step.sp;
    all.rax = step.ax;
    all.rcx = step.cx;
    all.r10 = step.r10;
}
#endif

} // namespace

std::unique_ptr<ExitWatch> ExitWatch::start(int pid, std::string procRoot) {
    if (pid <= 0)
        return nullptr;
    std::unique_ptr<ExitWatch> watch(new ExitWatch(pid, std::move(procRoot)));
    std::future<bool> result = watch->m_attached.get_future();
    // ptrace ties a tracee to the thread that attached it, so the thread that watches must attach.
    watch->m_thread = std::thread([raw = watch.get()] { raw->run(); });
    if (!result.get()) {
        watch->m_thread.join();
        return nullptr;
    }
    return watch;
}

ExitWatch::ExitWatch(int pid, std::string procRoot) : m_pid(pid), m_procRoot(std::move(procRoot)) {}

ExitWatch::~ExitWatch() {
    release();
}

bool ExitWatch::ended() const {
    const std::lock_guard lock(m_mutex);
    return m_ended;
}

bool ExitWatch::allEnded() const {
    const std::lock_guard lock(m_mutex);
    return (m_ended || m_letGo.contains(m_pid)) && m_traced.empty() && m_processes.empty();
}

std::optional<ProcessCapture> ExitWatch::exitCapture() const {
    const std::lock_guard lock(m_mutex);
    for (auto it = m_captures.rbegin(); it != m_captures.rend(); ++it)
        if (it->atExit && it->process.pid == m_pid)
            return it->process;
    return std::nullopt;
}

std::vector<ExitWatch::Capture> ExitWatch::captures() const {
    const std::lock_guard lock(m_mutex);
    return m_captures;
}

std::vector<int> ExitWatch::runningProcesses() const {
    const std::lock_guard lock(m_mutex);
    return {m_processes.begin(), m_processes.end()};
}

std::vector<int> ExitWatch::processesLetGo() const {
    const std::lock_guard lock(m_mutex);
    return {m_letGo.begin(), m_letGo.end()};
}

std::set<int> ExitWatch::stoppedThreads() const {
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

std::uint64_t ExitWatch::events() const {
    const std::lock_guard lock(m_mutex);
    return m_events;
}

std::uint64_t ExitWatch::breakpointStops() const {
    const std::lock_guard lock(m_mutex);
    return m_breakpointStops;
}

std::vector<StartCaveat> ExitWatch::caveats() const {
    const std::lock_guard lock(m_mutex);
    return m_caveats;
}

void ExitWatch::release() {
    requestRelease();
    if (m_thread.joinable())
        m_thread.join();
}

void ExitWatch::requestRelease() {
    {
        const std::lock_guard lock(m_mutex);
        m_releaseRequested = true;
        // The end of the pipe rings the bell: its process ends, and that wakes the watch thread's wait.
        m_bellRope.reset();
    }
    m_wake.notify_all();
}

int ExitWatch::startBell() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    FileDescriptor reader(ends[0]);
    FileDescriptor writer(ends[1]);
    // A child of this thread, so that the thread's own wait sees its end: a small program of the system's
    // own that ends when its input does, with the pipe's reading end for its input and nothing else of ours
    // open (a descriptor it held would stay open for as long as it lives). It is spawned, not forked: a
    // forked copy of this process would share every page of ours until it ended, so that each page we
    // wrote meanwhile would be copied first.
    SpawnActions actions;
    char* const argv[] = {const_cast<char*>(kBellProgram), nullptr};
    char* const envp[] = {nullptr};
    pid_t bell = -1;
    if (!actions.valid() ||
        ::posix_spawn_file_actions_adddup2(&actions.get(), reader.get(), STDIN_FILENO) != 0 ||
        ::posix_spawn_file_actions_addopen(&actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
        ::posix_spawn_file_actions_adddup2(&actions.get(), STDOUT_FILENO, STDERR_FILENO) != 0 ||
        ::posix_spawn_file_actions_addclosefrom_np(&actions.get(), STDERR_FILENO + 1) != 0 ||
        ::posix_spawn(&bell, kBellProgram, &actions.get(), nullptr, argv, envp) != 0)
        return 0;
    const std::lock_guard lock(m_mutex);
    if (m_releaseRequested)
        return bell; // the rope is dropped with `writer`: the bell rings at once
    m_bellRope = std::move(writer);
    return bell;
}

void ExitWatch::run() {
    if (trace(PTRACE_SEIZE, m_pid, kOptions) != 0) {
        m_attached.set_value(false);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_traced.insert(m_pid);
        m_processes.insert(m_pid);
    }
    m_leaders[m_pid] = m_pid;
    m_known[m_pid].space = std::make_shared<BreakpointSet>();
    // With the bell the thread sleeps in its wait until a traced process reports or a release is asked
    // for; without it (no process could be made), it looks every few moments.
    const int bell = startBell();
    m_attached.set_value(true);
    Clock::time_point lastEvent = Clock::now();
    for (;;) {
        int status = 0;
        // Only the processes this thread traces: __WNOTHREAD leaves the children of the other threads alone.
        const pid_t got = ::waitpid(-1, &status, __WALL | __WNOTHREAD | (bell > 0 ? 0 : WNOHANG));
        if (got > 0 && got == bell) {
            letGo(bell);
            return;
        }
        if (got > 0) {
            handle(got, status, false);
            lastEvent = Clock::now();
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // ECHILD: nothing is traced any more (every process has gone or was let go).
            const std::lock_guard lock(m_mutex);
            if (!m_letGo.contains(m_pid))
                m_ended = true;
            m_traced.clear();
            m_processes.clear();
            return;
        }
        const auto interval = Clock::now() - lastEvent < kBusySpan ? Clock::duration(kBusyInterval)
                                                                   : Clock::duration(kQuietInterval);
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, interval, [this] { return m_releaseRequested; })) {
            lock.unlock();
            letGo(0);
            return;
        }
    }
}

int ExitWatch::leaderOf(int tid) const {
    const auto found = m_leaders.find(tid);
    return found == m_leaders.end() ? tid : found->second;
}

void ExitWatch::forget(int tid) {
    {
        const std::lock_guard lock(m_mutex);
        m_traced.erase(tid);
        m_processes.erase(tid);
        m_stopped.erase(tid);
        if (tid == m_pid)
            m_ended = true;
    }
    m_leaders.erase(tid);
    m_detachAtStop.erase(tid);
    m_known.erase(tid);
    m_seenFiles.erase(tid);
}

bool ExitWatch::capture(int tid, bool atExit, ProcessCapture* look, bool onlyWhenNew) {
    Capture taken;
    taken.atExit = atExit;
    const bool read = CaptureProcess(m_procRoot, tid, taken.process);
    if (read && look)
        *look = taken.process;
    // A program that loads and unloads a library in a loop shows the same files again and again: a look
    // that shows no file new to this process is not kept.
    bool fresh = !onlyWhenNew;
    if (read) {
        std::set<std::pair<std::uint64_t, std::uint64_t>>& seen = m_seenFiles[tid];
        std::string_view maps = taken.process.maps;
        while (!maps.empty()) {
            const auto end = maps.find('\n');
            if (const auto line = ParseMapsLine(maps.substr(0, end)))
                fresh = seen.emplace(line->device, line->inode).second || fresh;
            maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        }
    }
    const std::lock_guard lock(m_mutex);
    if (read && fresh)
        m_captures.push_back(std::move(taken));
    ++m_events;
    return read;
}

void ExitWatch::addCaveat(StartCaveat caveat) {
    const std::lock_guard lock(m_mutex);
    m_caveats.push_back(std::move(caveat));
}

void ExitWatch::detach(int tid, int signal) {
    // A process leaves with none of our bytes in its memory: a copy made by fork just before its parent's
    // breakpoints were taken out may still hold them.
    if (const auto found = m_known.find(tid);
        found != m_known.end() && found->second.space && !found->second.space->armed())
        found->second.space->restore(m_procRoot, tid);
    trace(PTRACE_DETACH, tid, signal);
    m_detachAtStop.erase(tid);
    m_leaders.erase(tid);
    const std::lock_guard lock(m_mutex);
    m_traced.erase(tid);
    m_stopped.erase(tid);
}

void ExitWatch::resume(int tid, int signal) {
    trace(PTRACE_CONT, tid, signal);
}

void ExitWatch::handle(int tid, int status, bool releasing) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
        forget(tid);
        return;
    }
    if (!WIFSTOPPED(status))
        return;
    if (!m_leaders.contains(tid)) {
        // A new child may report its first stop before its parent reports making it: it is a thread of a
        // traced process, or a process made by one (a copy of its parent's memory, breakpoints included).
        const int group = groupOf(m_procRoot, tid);
        onNewTask(group != tid ? group : statusNumber(m_procRoot, tid, "PPid:", 0), tid,
                  group != tid ? PTRACE_EVENT_CLONE : PTRACE_EVENT_FORK);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stopped.erase(tid);
    }
    const bool letGo = releasing || m_detachAtStop.contains(tid);
    const int event = status >> 16;
    const int signal = WSTOPSIG(status);
    if (event != 0 && event != PTRACE_EVENT_STOP) {
        onEvent(tid, event, letGo);
        return;
    }
    if (event == PTRACE_EVENT_STOP) {
        if (letGo) {
            detach(tid, 0); // a job-control stop stays in force after the detach
            return;
        }
        // A job-control stop is kept (and its end reported to us); a first stop or our interrupt resumes.
        if (isJobControlStop(signal)) {
            trace(PTRACE_LISTEN, tid);
            const std::lock_guard lock(m_mutex);
            m_stopped.insert(tid);
        } else {
            resume(tid, 0);
        }
        return;
    }
    if (signal == SIGTRAP && onBreakpoint(tid, letGo))
        return;
    // A signal on its way to the process: deliver it.
    if (letGo)
        detach(tid, signal);
    else
        resume(tid, signal);
}

void ExitWatch::onNewTask(int parent, int child, int event) {
    const int process = leaderOf(parent);
    const bool thread = event == PTRACE_EVENT_CLONE && groupOf(m_procRoot, child) != child;
    {
        const std::lock_guard lock(m_mutex);
        if (m_traced.insert(child).second && !thread && m_processes.insert(child).second)
            ++m_events;
    }
    if (thread) {
        m_leaders[child] = process;
        return;
    }
    m_leaders[child] = child;
    Process& made = m_known[child];
    made.parent = process;
    const auto parentInfo = m_known.find(process);
    const std::shared_ptr<BreakpointSet> parentSpace =
        parentInfo == m_known.end() ? nullptr : parentInfo->second.space;
    // One memory until the child executes or ends. The parent's report of a vfork can come after the
    // child's own reports, even after its exec: an image of its own keeps its own breakpoints.
    if (event == PTRACE_EVENT_VFORK && parentSpace && !made.executed)
        made.space = parentSpace;
    else if (!made.space)
        made.space =
            parentSpace ? std::make_shared<BreakpointSet>(*parentSpace) : std::make_shared<BreakpointSet>();
}

void ExitWatch::onEvent(int tid, int event, bool releasing) {
    unsigned long message = 0;
    ::ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &message);
    const int other = static_cast<int>(message);
    if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE) {
        // The new thread or process is traced already; what it is decides whether it is looked at.
        if (other > 0)
            onNewTask(tid, other, event);
    } else if (event == PTRACE_EVENT_EXEC) {
        // A thread other than the leader that executes takes over the leader's id; its own id is gone, as
        // are the other threads.
        if (other > 0 && other != tid) {
            const std::lock_guard lock(m_mutex);
            m_traced.erase(other);
            m_processes.erase(other);
        }
        std::erase_if(m_leaders,
                      [&](const auto& entry) { return entry.second == tid && entry.first != tid; });
        m_leaders[tid] = tid;
        {
            const std::lock_guard lock(m_mutex);
            m_processes.insert(tid);
        }
        // A new image is new memory: no breakpoint of the old one is in it.
        Process& process = m_known[tid];
        process.space = std::make_shared<BreakpointSet>();
        process.rearmAtVforkDone = false;
        process.executed = true;
        ProcessCapture look;
        if (capture(tid, false, &look) && !releasing)
            armFunctions(tid, look, true);
    } else if (event == PTRACE_EVENT_VFORK_DONE) {
        // The vfork child has executed or ended: the parent's memory is its own again.
        if (const auto found = m_known.find(leaderOf(tid));
            found != m_known.end() && found->second.rearmAtVforkDone && !releasing) {
            found->second.space->rearm(m_procRoot, tid);
            found->second.rearmAtVforkDone = false;
        }
    } else if (event == PTRACE_EVENT_EXIT) {
        // On its way out, its memory still mapped: read it now, then let it end.
        bool process = false;
        {
            const std::lock_guard lock(m_mutex);
            process = m_processes.erase(tid) > 0;
            if (tid == m_pid)
                m_ended = true;
        }
        if (process)
            capture(tid, true);
    }
    if (releasing)
        detach(tid, 0);
    else
        resume(tid, 0);
}

void ExitWatch::armFunctions(int process, const ProcessCapture& look, bool loader) {
    if (!BreakpointsSupported())
        return;
    BreakpointSet& space = *m_known[process].space;
    std::string_view maps = look.maps;
    while (!maps.empty()) {
        const auto end = maps.find('\n');
        const std::string_view text = maps.substr(0, end);
        maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        const auto line = ParseMapsLine(text);
        if (!line || !line->executable || line->deleted)
            continue;
        // Right after an exec only the image and its loader are mapped (or the loader alone, run as the
        // program); the C library is the one named libc.so. Other files are not read.
        const std::string path = DecodeMapsPath(line->path);
        const std::string_view base = std::string_view(path).substr(path.rfind('/') + 1);
        const bool library = base.starts_with("libc.so");
        const bool image = look.exe && line->inode == look.exe->inode;
        const bool candidate = loader ? (!image || base.starts_with("ld-")) : library && !space.libraryArmed;
        if (!candidate)
            continue;
        const auto inserted = m_symbols.try_emplace({line->device, line->inode});
        const auto entry = inserted.first;
        if (inserted.second) {
            // Read by name only while the name still leads to the file mapped.
            struct stat facts {};
            if (::stat(path.c_str(), &facts) == 0 && facts.st_ino == line->inode)
                entry->second = ReadElfSymbolOffsets(path, kStopFunctions);
        }
        if (!entry->second)
            continue;
        const auto addressOf = [&](std::size_t function) -> std::uint64_t {
            const auto& offset = entry->second->offsets[function];
            if (!offset || *offset < line->offset || *offset - line->offset >= line->end - line->start)
                return 0;
            return line->start + (*offset - line->offset);
        };
        if (loader)
            if (const std::uint64_t hook = addressOf(kRendezvous);
                hook != 0 && space.arm(m_procRoot, process, hook, BreakpointRole::Rendezvous)) {
                const auto& values = entry->second->values;
                if (values[kRendezvous] && values[kLoaderState])
                    space.loaderState = hook - *values[kRendezvous] + *values[kLoaderState] + kStateOffset;
            }
        if (library && !space.libraryArmed) {
            space.libraryArmed = true;
            space.arm(m_procRoot, process, addressOf(kExecve), BreakpointRole::Execve);
            space.arm(m_procRoot, process, addressOf(kExecveat), BreakpointRole::Execveat);
            space.arm(m_procRoot, process, addressOf(kPtrace), BreakpointRole::Ptrace);
        }
    }
}

bool ExitWatch::onBreakpoint(int tid, bool releasing) {
#if defined(__x86_64__)
    siginfo_t info{};
    if (::ptrace(PTRACE_GETSIGINFO, tid, nullptr, &info) != 0 || info.si_code != kTrapInstruction)
        return false;
    Registers registers{};
    if (::ptrace(PTRACE_GETREGS, tid, nullptr, &registers) != 0)
        return false;
    const int process = leaderOf(tid);
    const auto known = m_known.find(process);
    const std::shared_ptr<BreakpointSet> space = known == m_known.end() ? nullptr : known->second.space;
    const Breakpoint* point = space ? space->hitAt(registers.rip) : nullptr;
    const auto carryOn = [&] {
        ::ptrace(PTRACE_SETREGS, tid, nullptr, &registers);
        if (releasing)
            detach(tid, 0);
        else
            resume(tid, 0);
    };
    if (!point) {
        // A trap the watch does not know in this process: a copy of another space's breakpoint (memory that
        // two processes share in a way the events did not show). Put its byte back here and go on.
        for (const auto& [other, entry] : m_known)
            if (entry.space && (point = entry.space->hitAt(registers.rip)) != nullptr)
                break;
        // Ours only where this memory holds our trap followed by the rest of that function's bytes.
        std::array<std::uint8_t, 16> here{};
        if (!point || !ReadTraceeMemory(m_procRoot, tid, point->address, here.data(), here.size()) ||
            here[0] != 0xcc || !std::equal(here.begin() + 1, here.end(), point->code.begin() + 1))
            return false;
        WriteTraceeMemory(m_procRoot, tid, point->address, point->code.data(), 1);
        registers.rip = point->address;
        carryOn();
        return true;
    }
    {
        const std::lock_guard lock(m_mutex);
        ++m_breakpointStops;
    }
    if (releasing || !space->armed()) {
        // The byte is back (put back here too, for a copy that may still hold it): the thread runs the first
        // instruction itself.
        WriteTraceeMemory(m_procRoot, tid, point->address, point->code.data(), 1);
        registers.rip = point->address;
        carryOn();
        return true;
    }
    StepRegisters step = stepRegisters(registers);
    switch (point->role) {
    case BreakpointRole::Rendezvous: {
        // Called before and after each change: only the call after it can show a new file. Where the state
        // cannot be read, every call is looked at.
        errno = 0;
        const long state =
            space->loaderState ? ::ptrace(PTRACE_PEEKDATA, tid, space->loaderState, nullptr) : kConsistent;
        if (errno != 0 || static_cast<int>(state) == kConsistent) {
            ProcessCapture look;
            if (capture(process, false, &look, true) && !space->libraryArmed)
                armFunctions(process, look, false);
        }
        break;
    }
    case BreakpointRole::Execve:
    case BreakpointRole::Execveat: {
        const bool at = point->role == BreakpointRole::Execveat;
        const int directory = at ? static_cast<int>(registers.rdi) : AT_FDCWD;
        const std::optional<std::string> given =
            ReadTraceeString(m_procRoot, tid, at ? registers.rsi : registers.rdi);
        std::string path;
        const std::string processFolder = m_procRoot + '/' + std::to_string(process);
        if (given && given->empty() && at && (registers.r8 & AT_EMPTY_PATH) != 0)
            path = processFolder + "/fd/" + std::to_string(directory);
        else if (given && !given->empty() && given->front() == '/')
            path = *given;
        else if (given && !given->empty())
            path = processFolder +
                   (directory == AT_FDCWD ? "/cwd/" : "/fd/" + std::to_string(directory) + "/") + *given;
        // What the process mapped before the exec replaces it, libraries it loaded on its own included.
        capture(process, false);
        const ExecPrivilege privilege = ::geteuid() == 0 || path.empty()
                                            ? ExecPrivilege::None
                                            : ExecGrants(path, ::geteuid(), ::getegid());
        if (privilege != ExecPrivilege::None) {
            registers.rip = point->address;
            ::ptrace(PTRACE_SETREGS, tid, nullptr, &registers);
            stepAside(
                {process}, false, tid,
                {{"privileged", process,
                  "process " + std::to_string(process) + " was let go untraced before it executed " +
                      (given && !given->empty() ? *given : path) + ", a " + ExecPrivilegeName(privilege) +
                      " program, so that it runs with its privileges: what it maps from then on is not "
                      "listed"}});
            return true;
        }
        break;
    }
    case BreakpointRole::Ptrace: {
        const auto request = static_cast<long>(registers.rdi);
        const int target = static_cast<int>(registers.rsi);
        registers.rip = point->address;
        ::ptrace(PTRACE_SETREGS, tid, nullptr, &registers);
        const std::string name = commandName(m_procRoot, process);
        const std::string does =
            request == PTRACE_TRACEME ? ") asks to be traced by its parent" : ") traces processes itself";
        std::vector<int> roots{process};
        std::vector<StartCaveat> caveats{
            {"tracer", process,
             "process " + std::to_string(process) + " (" + name + does +
                 ": it and the processes it made were let go untraced at its first ptrace call, so that it "
                 "traces as it would without the check: what they map from then on is not listed"}};
        if (request == PTRACE_ATTACH || request == PTRACE_SEIZE) {
            const int traced = leaderOf(target);
            if (traced > 0 && traced != process && m_known.contains(traced) && m_leaders.contains(traced)) {
                roots.push_back(traced);
                caveats.push_back({"tracer", traced,
                                   "process " + std::to_string(traced) +
                                       " was let go untraced so that process " + std::to_string(process) +
                                       " (" + name +
                                       ") can trace it: what it maps from then on is not listed"});
            }
        }
        stepAside(roots, true, tid, std::move(caveats));
        return true;
    }
    }
    if (!StepOver(m_procRoot, tid, *point, step)) {
        // The stack cannot be read: let the thread run the instruction itself, without this breakpoint.
        space->disarm(m_procRoot, process);
        registers.rip = point->address;
    } else {
        applyStep(registers, step);
    }
    carryOn();
    return true;
#else
    (void)tid;
    (void)releasing;
    return false;
#endif
}

void ExitWatch::stepAside(const std::vector<int>& roots, bool withDescendants, int stopped,
                          std::vector<StartCaveat> caveats) {
    std::set<int> group(roots.begin(), roots.end());
    for (bool grew = withDescendants; grew;) {
        grew = false;
        for (const auto& [pid, info] : m_known)
            if (group.contains(info.parent) && group.insert(pid).second)
                grew = true;
    }
    std::set<int> pending;
    for (const int member : group) {
        const auto found = m_known.find(member);
        if (found != m_known.end() && found->second.space && found->second.space->armed()) {
            // Memory that a vfork child shares with its parent loses its breakpoints for both; the parent's
            // are set again once the child has executed or ended.
            found->second.space->disarm(m_procRoot, member);
            for (auto& [pid, info] : m_known)
                if (pid != member && !group.contains(pid) && info.space == found->second.space)
                    info.rearmAtVforkDone = true;
        }
        {
            const std::lock_guard lock(m_mutex);
            if (m_processes.erase(member) > 0 || member == m_pid)
                m_letGo.insert(member);
        }
        for (const auto& [tid, leader] : m_leaders)
            if (leader == member && tid != stopped)
                pending.insert(tid);
    }
    for (const int tid : pending) {
        m_detachAtStop.insert(tid);
        trace(PTRACE_INTERRUPT, tid);
    }
    // The thread that asked goes on only once the others are let go: a tracer's next call (an attach to its
    // child) must find that child untraced.
    const auto deadline = Clock::now() + kStepAsideLimit;
    while (!pending.empty() && Clock::now() < deadline) {
        for (auto it = pending.begin(); it != pending.end();) {
            int status = 0;
            const pid_t got = ::waitpid(*it, &status, __WALL | WNOHANG);
            if (got == *it)
                handle(*it, status, true);
            if (got < 0 || !m_detachAtStop.contains(*it))
                it = pending.erase(it);
            else
                ++it;
        }
        if (!pending.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (stopped > 0 && m_leaders.contains(stopped))
        detach(stopped, 0);
    for (StartCaveat& caveat : caveats)
        addCaveat(std::move(caveat));
}

void ExitWatch::letGo(int bell) {
    // No breakpoint may stay in a process that nobody traces: put every byte back first. A thread that
    // trapped at one just before is recognised at its stop and set back to run the instruction itself.
    for (auto& [pid, info] : m_known)
        if (info.space && info.space->armed())
            info.space->disarm(m_procRoot, pid);
    // A tracee can only be detached while it is stopped: ask each to stop, then detach each at that stop.
    // Processes made meanwhile are traced already and are asked in turn.
    std::set<int> asked;
    const auto deadline = Clock::now() + kReleaseLimit;
    while (Clock::now() < deadline) {
        std::set<int> traced;
        {
            const std::lock_guard lock(m_mutex);
            traced = m_traced;
        }
        if (traced.empty())
            return;
        for (const int tid : traced)
            if (asked.insert(tid).second)
                trace(PTRACE_INTERRUPT, tid);
        int status = 0;
        const pid_t got = ::waitpid(-1, &status, __WALL | __WNOTHREAD | WNOHANG);
        if (got > 0) {
            if (got != bell)
                handle(got, status, true);
            continue;
        }
        if (got < 0 && errno != EINTR)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Past the limit: the end of this thread detaches the processes.
}

} // namespace tambrix::platform::linuxos
