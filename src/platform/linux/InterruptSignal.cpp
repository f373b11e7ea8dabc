#include "platform/InterruptSignal.h"

#include <cerrno>
#include <csignal>

#include <sys/select.h>
#include <unistd.h>

namespace tambrix::platform {

namespace {

volatile std::sig_atomic_t g_interruptArrived = 0;

extern "C" void onInterrupt(int) {
    g_interruptArrived = 1;
    std::signal(SIGINT, SIG_DFL);
}

// Installs `handler` for SIGINT without SA_RESTART, so that an interrupt also ends a read of standard
// input or a write of standard output that is waiting, instead of the call going on after the handler.
void setInterruptHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

InterruptScope::InterruptScope() {
    g_interruptArrived = 0;
    setInterruptHandler(onInterrupt);
}

InterruptScope::~InterruptScope() {
    setInterruptHandler(SIG_DFL);
}

bool InterruptArrived() {
    return g_interruptArrived != 0;
}

bool WaitForInputOrInterrupt() {
    // With the interrupt blocked, the flag is tested and the wait entered in one step (pselect unblocks it
    // only while waiting), so an interrupt that comes just before the wait is not missed.
    sigset_t interrupt, previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, &previous);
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
