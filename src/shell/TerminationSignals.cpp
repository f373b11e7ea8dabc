#include "shell/TerminationSignals.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace tambrix::shell {

namespace {

// The pipe end that the handler writes to; -1 while no object lives.
volatile std::sig_atomic_t g_requestPipe = -1;

extern "C" void onTermination(int) {
    const int saved = errno;
    const char request = 1;
    // A full pipe already holds a request that has not been read yet.
    [[maybe_unused]] const ssize_t written = ::write(g_requestPipe, &request, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onRequest) : m_onRequest(std::move(onRequest)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "tambrix: SIGTERM and SIGHUP will end the window without saving its settings: "
                  << std::strerror(errno) << '\n';
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    g_requestPipe = m_writeEnd;
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readRequests(); });

    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the rest of the program never sees an interrupted call
    ::sigaction(SIGTERM, &action, &m_previousTerm);
    ::sigaction(SIGHUP, &action, &m_previousHangUp);
}

TerminationSignals::~TerminationSignals() {
    if (m_readEnd < 0)
        return;
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    ::sigaction(SIGHUP, &m_previousHangUp, nullptr);
    g_requestPipe = -1;
    m_notifier.reset();
    ::close(m_readEnd);
    ::close(m_writeEnd);
}

void TerminationSignals::readRequests() {
    // Several signals before the loop came round are one request.
    char requests[64];
    while (::read(m_readEnd, requests, sizeof requests) > 0) {
    }
    m_onRequest();
}

} // namespace tambrix::shell
