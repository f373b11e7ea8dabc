#include "platform/linux/launch/ExitWatch.h"

#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

using Clock = std::chrono::steady_clock;

// How long the watch thread sleeps between two looks at the traced processes while they are quiet. A signal
// to the program waits at most this long before it is delivered; an ended program lingers this long in its
// exit.
constexpr auto kQuietInterval = std::chrono::milliseconds(2);
// The same while they are busy (an event came within kBusySpan): a process that forks or executes waits in
// its stop until the thread looks, so a busy script is looked at often.
constexpr auto kBusyInterval = std::chrono::microseconds(100);
constexpr auto kBusySpan = std::chrono::milliseconds(50);

// How long a release waits for the running processes to stop for their detach before the thread ends anyway
// (which detaches them too, as the end of a tracing thread does).
constexpr auto kReleaseLimit = std::chrono::seconds(2);

constexpr long kOptions =
    PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE;

long trace(__ptrace_request request, int pid, long data = 0) {
    return ::ptrace(request, pid, nullptr, reinterpret_cast<void*>(data));
}

bool isJobControlStop(int signal) {
    return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// True when the thread `tid` leads a process of its own (its thread group id is its own id). A thread whose
// status cannot be read counts as one: it is then looked at as a process, which at worst reads nothing.
bool leadsAProcess(const std::string& procRoot, int tid) {
    const FileDescriptor file(
        ::open((procRoot + '/' + std::to_string(tid) + "/status").c_str(), O_RDONLY | O_CLOEXEC));
    char text[1024];
    const ssize_t got = file.valid() ? ::read(file.get(), text, sizeof text - 1) : -1;
    if (got <= 0)
        return true;
    text[got] = '\0';
    const char* at = std::strstr(text, "\nTgid:");
    if (!at)
        return true;
    at += 6;
    while (*at == '\t' || *at == ' ')
        ++at;
    int group = 0;
    std::from_chars(at, text + got, group);
    return group == tid;
}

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
    return m_ended && m_traced.empty() && m_processes.empty();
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

std::uint64_t ExitWatch::events() const {
    const std::lock_guard lock(m_mutex);
    return m_events;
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
    }
    m_wake.notify_all();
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
    m_attached.set_value(true);
    Clock::time_point lastEvent = Clock::now();
    for (;;) {
        int status = 0;
        // Only the processes this thread traces: __WNOTHREAD leaves the children of the other threads alone.
        const pid_t got = ::waitpid(-1, &status, __WALL | __WNOTHREAD | WNOHANG);
        if (got > 0) {
            handle(got, status, false);
            lastEvent = Clock::now();
            continue;
        }
        if (got < 0 && errno != EINTR) {
            // ECHILD: nothing is traced any more (every process has gone).
            const std::lock_guard lock(m_mutex);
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
            letGo();
            return;
        }
    }
}

void ExitWatch::forget(int tid) {
    const std::lock_guard lock(m_mutex);
    m_traced.erase(tid);
    m_processes.erase(tid);
    if (tid == m_pid)
        m_ended = true;
}

void ExitWatch::capture(int tid, bool atExit) {
    Capture look;
    look.atExit = atExit;
    const bool read = CaptureProcess(m_procRoot, tid, look.process);
    const std::lock_guard lock(m_mutex);
    if (read)
        m_captures.push_back(std::move(look));
    ++m_events;
}

void ExitWatch::handle(int tid, int status, bool releasing) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
        forget(tid);
        return;
    }
    if (!WIFSTOPPED(status))
        return;
    {
        // A new child may report its first stop before its parent reports making it.
        std::unique_lock lock(m_mutex);
        if (!m_traced.contains(tid)) {
            lock.unlock();
            const bool process = leadsAProcess(m_procRoot, tid);
            lock.lock();
            m_traced.insert(tid);
            if (process && m_processes.insert(tid).second)
                ++m_events;
        }
    }
    const int event = status >> 16;
    const int signal = WSTOPSIG(status);
    if (event != 0 && event != PTRACE_EVENT_STOP) {
        onEvent(tid, event, releasing);
        return;
    }
    if (event == PTRACE_EVENT_STOP) {
        if (releasing) {
            trace(PTRACE_DETACH, tid); // a job-control stop stays in force after the detach
            const std::lock_guard lock(m_mutex);
            m_traced.erase(tid);
            return;
        }
        // A job-control stop is kept (and its end reported to us); a first stop or our interrupt resumes.
        trace(isJobControlStop(signal) ? PTRACE_LISTEN : PTRACE_CONT, tid);
        return;
    }
    // A signal on its way to the process: deliver it.
    if (releasing) {
        trace(PTRACE_DETACH, tid, signal);
        const std::lock_guard lock(m_mutex);
        m_traced.erase(tid);
        return;
    }
    trace(PTRACE_CONT, tid, signal);
}

void ExitWatch::onEvent(int tid, int event, bool releasing) {
    unsigned long message = 0;
    ::ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &message);
    const int other = static_cast<int>(message);
    if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE) {
        // The new thread or process is traced already; what it is decides whether it is looked at.
        const bool process = event != PTRACE_EVENT_CLONE || leadsAProcess(m_procRoot, other);
        const std::lock_guard lock(m_mutex);
        if (other > 0 && m_traced.insert(other).second && process) {
            m_processes.insert(other);
            ++m_events;
        }
    } else if (event == PTRACE_EVENT_EXEC) {
        // A thread other than the leader that executes takes over the leader's id; its own id is gone.
        if (other > 0 && other != tid) {
            const std::lock_guard lock(m_mutex);
            m_traced.erase(other);
            m_processes.erase(other);
        }
        {
            const std::lock_guard lock(m_mutex);
            m_processes.insert(tid);
        }
        capture(tid, false);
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
    if (releasing) {
        trace(PTRACE_DETACH, tid);
        const std::lock_guard lock(m_mutex);
        m_traced.erase(tid);
        return;
    }
    trace(PTRACE_CONT, tid);
}

void ExitWatch::letGo() {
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
