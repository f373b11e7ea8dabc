#include "cli/ConsoleView.h"

#include "base/Texts.h"

#include <cerrno>
#include <iostream>
#include <string>

#include <sys/select.h>
#include <unistd.h>

namespace tambrix::cli {

namespace {

volatile std::sig_atomic_t g_interruptPending = 0;

extern "C" void onInterrupt(int) {
    g_interruptPending = 1;
    std::signal(SIGINT, SIG_DFL);
}

// Installs `handler` for SIGINT without SA_RESTART, so that an interrupt also ends a read of standard input
// that is waiting (the extended-search prompt) instead of the read going on after the handler.
void setInterruptHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

ConsoleView::InterruptScope::InterruptScope() {
    g_interruptPending = 0;
    setInterruptHandler(onInterrupt);
}

ConsoleView::InterruptScope::~InterruptScope() {
    setInterruptHandler(SIG_DFL);
}

ConsoleView::ConsoleView(std::string programPath, bool extendedSearch, Language language, std::ostream& err,
                         std::istream& in)
    : m_programPath(std::move(programPath)), m_extendedSearch(extendedSearch), m_language(language),
      m_err(err), m_in(in) {}

void ConsoleView::showMessage(const std::string& text, const std::string&, MessageIcon) {
    m_err << text << '\n' << std::flush;
}

bool ConsoleView::askExtendedSearch(const std::string& caption, const std::string& text) {
    m_err << caption << "\n"
          << text << "\n"
          << TextsFor(m_language).extendedSearchConsoleAnswers << '\n'
          << std::flush;
    std::string line;
    const bool answered = !waitForInputOrInterrupt() && static_cast<bool>(std::getline(m_in, line));
    // An interrupt while waiting ends the read: that is the Cancel answer (it would otherwise wait for a
    // second interrupt, which ends the process).
    if (g_interruptPending) {
        g_interruptPending = 0;
        m_interrupted = true;
        return false;
    }
    return answered;
}

bool ConsoleView::waitForInputOrInterrupt() {
    if (&m_in != &std::cin)
        return g_interruptPending != 0;
    // With the interrupt blocked, the flag is tested and the wait entered in one step (pselect unblocks it
    // only while waiting), so an interrupt that comes just before the wait is not missed.
    sigset_t interrupt, previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, &previous);
    while (!g_interruptPending) {
        fd_set input;
        FD_ZERO(&input);
        FD_SET(STDIN_FILENO, &input);
        const int ready = ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &previous);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break; // a line (or the end of input) to read, or an input that cannot be waited on
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return g_interruptPending != 0;
}

void ConsoleView::dispatchPending() {
    if (g_interruptPending && m_onCancel) {
        g_interruptPending = 0;
        m_interrupted = true;
        m_onCancel();
    }
}

} // namespace tambrix::cli
