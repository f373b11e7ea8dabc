#include "platform/InterruptSignal.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <sys/select.h>
#include <unistd.h>

namespace tambrix::platform {

namespace {

// The signals that end a command by request: Ctrl+C, and what `timeout`, a CI's cancellation, systemd and a
// closed terminal send. The first of them is treated as Ctrl+C is.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_interruptArrived = 0; // the number of the first interrupt; 0 for none

struct sigaction g_previous[std::size(kInterrupts)];
bool g_ignored[std::size(kInterrupts)]; // ignored when the scope began (nohup): left ignored

extern "C" void onInterrupt(int signal) {
    if (g_interruptArrived == 0)
        g_interruptArrived = signal;
    // A second interrupt of any of them ends the process as usual.
    for (std::size_t index = 0; index < std::size(kInterrupts); ++index)
        if (!g_ignored[index])
            std::signal(kInterrupts[index], SIG_DFL);
}

// Installs `handler` for the interrupts without SA_RESTART, so that an interrupt also ends a read of
// standard input or a write of standard output that is waiting, instead of the call going on after the
// handler. An interrupt that was ignored stays ignored.
void setInterruptHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = 0;
    for (std::size_t index = 0; index < std::size(kInterrupts); ++index)
        if (!g_ignored[index])
            ::sigaction(kInterrupts[index], &action, nullptr);
}

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts)
        sigaddset(&set, signal);
    return set;
}

} // namespace

InterruptScope::InterruptScope() {
    g_interruptArrived = 0;
    for (std::size_t index = 0; index < std::size(kInterrupts); ++index) {
        ::sigaction(kInterrupts[index], nullptr, &g_previous[index]);
        g_ignored[index] = g_previous[index].sa_handler == SIG_IGN;
    }
    setInterruptHandler(onInterrupt);
}

InterruptScope::~InterruptScope() {
    for (std::size_t index = 0; index < std::size(kInterrupts); ++index)
        ::sigaction(kInterrupts[index], &g_previous[index], nullptr);
}

bool InterruptArrived() {
    return g_interruptArrived != 0;
}

int InterruptStatus() {
    return 128 + (g_interruptArrived != 0 ? static_cast<int>(g_interruptArrived) : SIGINT);
}

bool WaitForInputOrInterrupt() {
    // With the interrupts blocked, the flag is tested and the wait entered in one step (pselect unblocks
    // them only while waiting), so an interrupt that comes just before the wait is not missed.
    const sigset_t interrupts = interruptSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &interrupts, &previous);
    while (!g_interruptArrived) {
        fd_set input;
        FD_ZERO(&input);
        FD_SET(STDIN_FILENO, &input);
        const int ready = ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &previous);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break; // a line (or the end of input) to read, or an input that cannot be waited on
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return g_interruptArrived != 0;
}

} // namespace tambrix::platform
