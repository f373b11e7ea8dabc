/*
 * Runs a program under a debugger inside a job object and follows it from a thread of its own.
 * Windows gives debug events only to the thread that started the process, so the start, the event
 * loop and the detaching all happen in follow(), while the caller's thread asks the table, the job
 * and the process handle. The constructor blocks on a promise until follow() has the program going
 * or has failed. release() sets a flag that ends the loop, then waits until the processes are let
 * go.
 */
#include "platform/windows/launch/ProgramRun.h"

#include "platform/windows/SystemMessage.h"
#include "platform/windows/launch/DebugEventLoop.h"
#include "platform/windows/launch/JobObject.h"
#include "platform/windows/launch/ProcessTable.h"
#include "platform/windows/launch/ProgramEnd.h"
#include "platform/windows/launch/ProgramStart.h"
#include "platform/windows/launch/SettleWait.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace tambrix::platform::windows {
namespace {

// How long the debug thread waits for an event before it looks whether it is asked to let go.
constexpr DWORD kEventWaitMs = 10;

} // namespace

class ProgramRun::Impl {
public:
    Impl(const std::string& path, const std::vector<std::string>& arguments, const std::string& directory,
         ShowCommand show, RunOptions options)
        : m_options(options) {
        std::promise<void> started;
        std::future<void> result = started.get_future();
        // The lambda holds copies of the arguments, as follow() keeps references to them while it
        // runs. It owns the promise too, and is mutable so that follow() can fulfil it.
        m_thread =
            std::thread([this, path, arguments, directory, show, promise = std::move(started)]() mutable {
                follow(path, arguments, directory, show, promise);
            });
        try {
            // Throws here what follow() put into the promise when the start failed.
            result.get();
        } catch (...) {
            // ~Impl does not run when the constructor throws, and destroying a thread that is
            // still joinable would end our own process.
            m_thread.join();
            throw;
        }
    }

    ~Impl() {
        // The loop ends only when asked, so joining without this would wait forever.
        release();
        m_thread.join();
    }

    std::uint32_t pid() const { return m_pid; }

    SettledBy settle(const std::function<void()>& dispatch) {
        rethrowFailure();
        return SettleProgram(m_table, m_job, {m_options.settleLimit, m_options.quietTime}, dispatch);
    }

    std::vector<ProcessModules> processes() const {
        rethrowFailure();
        return m_table.processes();
    }

    bool running() const { return ::WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT; }

    void release() {
        m_releaseRequested = true;
        std::unique_lock lock(m_mutex);
        // The condition is looked at under the lock first, so a second call, or one after the loop
        // failed, returns at once.
        m_releasedChanged.wait(lock, [this] { return m_released; });
    }

    void end() { EndJobProcesses(m_job, m_options.endGrace); }

private:
    // The object's own thread: starts the program, follows its debug events until it is asked to let go,
    // then lets go. `started` learns when the first process exists, or why none does.
    void follow(const std::string& path, const std::vector<std::string>& arguments,
                const std::string& directory, ShowCommand show, std::promise<void>& started) {
        DebugEventLoop loop(m_table);
        try {
            SuspendedProcess process = StartSuspendedUnderDebugger(path, arguments, directory, show);
            try {
                // Done while the first thread is still suspended: a child started before the
                // assignment would be outside the job.
                m_job.assign(process.process.get());
            } catch (...) {
                ::TerminateProcess(process.process.get(), 1);
                // Its end comes as a debug event that must be continued before it is gone.
                while (loop.handleNext(kEventWaitMs) || running(process.process.get())) {
                }
                throw;
            }
            // Handle and id are set before the promise is fulfilled, so the caller's thread reads
            // them without a lock once the constructor returns.
            m_process = std::move(process.process);
            m_pid = process.pid;
            if (::ResumeThread(process.thread.get()) == static_cast<DWORD>(-1))
                throw ProgramStartError::system(SystemMessage(::GetLastError()));
            // The first event is the first process's begin: from here on processes() names it.
            while (m_table.seen() == 0 && running(m_process.get()))
                loop.handleNext(kEventWaitMs);
        } catch (...) {
            loop.detachAll();
            markReleased();
            started.set_exception(std::current_exception());
            return;
        }
        // A promise can be fulfilled only once, so a later failure goes into m_failure, and
        // settle() and processes() throw it.
        started.set_value();
        try {
            while (!m_releaseRequested)
                loop.handleNext(kEventWaitMs);
        } catch (...) {
            // This lock ends with the block, before markReleased() takes the same mutex.
            const std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
        loop.detachAll();
        markReleased();
    }

    static bool running(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

    void markReleased() {
        // Setting the flag under the mutex keeps release() from missing the notice between its
        // check and its wait.
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_releasedChanged.notify_all();
    }

    void rethrowFailure() const {
        const std::lock_guard lock(m_mutex);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    RunOptions m_options;
    JobObject m_job;
    ProcessTable m_table;
    UniqueHandle m_process;
    std::uint32_t m_pid = 0;
    // Written by the caller's thread and polled by the loop without the mutex, hence atomic.
    std::atomic<bool> m_releaseRequested{false};
    // Guards m_released and m_failure; mutable so that const methods can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

ProgramRun::ProgramRun(const std::string& path, const std::vector<std::string>& arguments,
                       const std::string& directory, ShowCommand show, RunOptions options)
    : m_impl(std::make_unique<Impl>(path, arguments, directory, show, options)) {}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
ProgramRun::~ProgramRun() = default;

std::uint32_t ProgramRun::pid() const {
    return m_impl->pid();
}

SettledBy ProgramRun::settle(const std::function<void()>& dispatch) {
    return m_impl->settle(dispatch);
}

std::vector<ProcessModules> ProgramRun::processes() const {
    return m_impl->processes();
}

bool ProgramRun::running() const {
    return m_impl->running();
}

void ProgramRun::release() {
    m_impl->release();
}

void ProgramRun::end() {
    m_impl->end();
}

} // namespace tambrix::platform::windows
