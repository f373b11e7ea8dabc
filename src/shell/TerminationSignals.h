#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace tambrix::shell {

// SIGTERM and SIGHUP (a logout, a shutdown, a closed terminal) as a request that the event loop handles:
// while the object lives, each such signal has `onRequest` called from the event loop, never from the
// signal handler itself (the handler only writes a byte to a pipe that a socket notifier watches). The
// signals' previous handling comes back when the object ends. When the pipe cannot be made, the signals
// keep their default action and the reason is written to standard error.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> onRequest);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readRequests();

    std::function<void()> m_onRequest;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousHangUp {};
};

} // namespace tambrix::shell
