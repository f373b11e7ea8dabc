#pragma once

#include <QTimer>

#include <chrono>

namespace tambrix::shell {

// Shows a program that a check started minimised, where the desktop is X11: once the program's first
// top-level window has been mapped (FindProgramWindow), it asks the window manager to iconify it, once.
// It looks for the window every kPollInterval from minimise() on, for at most kWait; on a display that is
// not X11 (Wayland, offscreen), where no window manager lists its clients, and for a program that shows
// no window in that time, nothing happens.
class StartedProgramMinimiser {
public:
    static constexpr std::chrono::milliseconds kPollInterval{25};
    static constexpr std::chrono::milliseconds kWait{10000};

    StartedProgramMinimiser();

    // Minimises the program with the process id `pid` (a program started by this desktop); a program that
    // was being looked for is no longer.
    void minimise(int pid);
    // True while a window is being looked for.
    bool looking() const { return m_poll.isActive(); }

private:
    void poll();

    QTimer m_poll;
    int m_pid = 0;
    std::chrono::steady_clock::time_point m_until{};
};

} // namespace tambrix::shell
