#include "survey/platform/linux/ExitWatch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

#include <sys/ptrace.h>
#include <sys/wait.h>

namespace tambrix::platform::linuxos {

namespace {

// How long the watch thread sleeps between two looks at the process. A signal to the program waits at
// most this long before it is delivered; an ended program lingers this long in its exit.
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// How long a release waits for a running process to stop for its detach before the thread ends anyway
// (which detaches it too, as the end of a tracing thread does).
constexpr auto kReleaseLimit = std::chrono::seconds(2);

long trace(__ptrace_request request, int pid, long data = 0) {
    return ::ptrace(request, pid, nullptr, reinterpret_cast<void*>(data));
}

bool isJobControlStop(int signal) {
    return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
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

std::optional<ProcessCapture> ExitWatch::exitCapture() const {
    const std::lock_guard lock(m_mutex);
    return m_capture;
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
    if (trace(PTRACE_SEIZE, m_pid, PTRACE_O_TRACEEXIT) != 0) {
        m_attached.set_value(false);
        return;
    }
    m_attached.set_value(true);
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(m_pid, &status, __WALL | WNOHANG);
        if (got == m_pid) {
            if (!handle(status, false))
                return;
            continue;
        }
        if (got < 0 && errno != EINTR) {
            // ECHILD: the process is no longer ours to trace (it is gone).
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            return;
        }
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, kPollInterval, [this] { return m_releaseRequested; })) {
            lock.unlock();
            letGo();
            return;
        }
    }
}

bool ExitWatch::handle(int status, bool releasing) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        return false;
    }
    if (!WIFSTOPPED(status))
        return true;
    const int event = status >> 16;
    const int signal = WSTOPSIG(status);
    if (event == PTRACE_EVENT_EXIT) {
        // Stopped on its way out, its memory still mapped: read it now, then let it end.
        ProcessCapture capture;
        const bool read = CaptureProcess(m_procRoot, m_pid, capture);
        {
            const std::lock_guard lock(m_mutex);
            if (read)
                m_capture = std::move(capture);
            m_ended = true;
        }
        trace(PTRACE_DETACH, m_pid);
        return false;
    }
    if (event == PTRACE_EVENT_STOP) {
        if (releasing) {
            trace(PTRACE_DETACH, m_pid); // a job-control stop stays in force after the detach
            return false;
        }
        // A job-control stop is kept (and its end reported to us); our own interrupt just resumes.
        trace(isJobControlStop(signal) ? PTRACE_LISTEN : PTRACE_CONT, m_pid);
        return true;
    }
    // A signal on its way to the process: deliver it.
    if (releasing) {
        trace(PTRACE_DETACH, m_pid, signal);
        return false;
    }
    trace(PTRACE_CONT, m_pid, signal);
    return true;
}

void ExitWatch::letGo() {
    // A tracee can only be detached while it is stopped: ask it to stop, then detach at that stop.
    trace(PTRACE_INTERRUPT, m_pid);
    const auto deadline = std::chrono::steady_clock::now() + kReleaseLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t got = ::waitpid(m_pid, &status, __WALL | WNOHANG);
        if (got == m_pid) {
            if (!handle(status, true))
                return;
            continue;
        }
        if (got < 0 && errno != EINTR)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Past the limit: the end of this thread detaches the process.
}

} // namespace tambrix::platform::linuxos
