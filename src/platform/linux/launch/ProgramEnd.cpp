#include "platform/linux/launch/ProgramEnd.h"

#include "platform/linux/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait for the processes to go looks at them.
constexpr std::chrono::milliseconds kPollInterval{10};

// The processes of the program that run now: the session's members and those of `others`, each once.
std::vector<int> runningOnes(const ProcScanner& scanner, int session, const std::vector<int>& others) {
    std::vector<int> pids = scanner.sessionMembers(session);
    pids.insert(pids.end(), others.begin(), others.end());
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    std::erase_if(pids, [&](int pid) { return pid <= 0 || !ProcessRuns(scanner.procRoot(), pid); });
    return pids;
}

void signalAll(int session, const std::vector<int>& pids, int signal) {
    // The process group reaches members that the look missed, such as children made a moment ago.
    ::kill(-session, signal);
    for (const int pid : pids)
        ::kill(pid, signal);
}

// Waits until none of the program's processes runs, or until `limit` has passed; those still running.
std::vector<int> waitUntilGone(const ProcScanner& scanner, int session, const std::vector<int>& others,
                               std::chrono::milliseconds limit, int signal) {
    const Clock::time_point deadline = Clock::now() + limit;
    std::vector<int> signalled = runningOnes(scanner, session, others);
    for (;;) {
        const std::vector<int> left = runningOnes(scanner, session, others);
        if (left.empty() || Clock::now() >= deadline)
            return left;
        // A process that joined the session after the signal went out gets it too.
        for (const int pid : left)
            if (!std::binary_search(signalled.begin(), signalled.end(), pid)) {
                ::kill(pid, signal);
                if (signal == SIGTERM)
                    ::kill(pid, SIGCONT);
            }
        signalled = left;
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace

bool ProcessRuns(const std::string& procRoot, int pid) {
    const FileDescriptor file(
        ::open((procRoot + "/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return false;
    // "pid (name) state ...": the state follows the last closing parenthesis (the name may hold one).
    std::array<char, 1024> text{};
    ssize_t got = -1;
    while ((got = ::read(file.get(), text.data(), text.size() - 1)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    const char* close = std::strrchr(text.data(), ')');
    if (close == nullptr || close + 2 >= text.data() + got)
        return false;
    const char state = close[2];
    return state != 'Z' && state != 'X' && state != 'x';
}

void EndProgramProcesses(const ProcScanner& scanner, int session, const std::vector<int>& others,
                         std::chrono::milliseconds grace) {
    if (session <= 0)
        return;
    const std::vector<int> running = runningOnes(scanner, session, others);
    if (running.empty())
        return;
    signalAll(session, running, SIGTERM);
    signalAll(session, running, SIGCONT);
    const std::vector<int> left = waitUntilGone(scanner, session, others, grace, SIGTERM);
    if (left.empty())
        return;
    signalAll(session, left, SIGKILL);
    waitUntilGone(scanner, session, others, grace, SIGKILL);
}

} // namespace tambrix::platform::linuxos
