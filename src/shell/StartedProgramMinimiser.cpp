/*
 * Looks for the window of a started program on a timer and asks for it to be iconified when it
 * appears. minimise() sets the process id and the deadline and looks once immediately; poll()
 * repeats the search until it finds a window, the time is up or the X connection fails. The
 * running timer is the only sign that a search is on.
 */
#include "shell/StartedProgramMinimiser.h"

#include "shell/X11ProgramWindow.h"

#include <QGuiApplication>

namespace tambrix::shell {

namespace {

// Qt's own connection to the X server; null where Qt does not run on X11.
xcb_connection_t* x11Connection() {
#if QT_CONFIG(xcb)
    if (const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
#endif
    return nullptr;
}

} // namespace

StartedProgramMinimiser::StartedProgramMinimiser() {
    m_poll.setInterval(kPollInterval);
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
}

void StartedProgramMinimiser::minimise(int pid) {
    // Ends an earlier search first, so it is dropped even when the new pid is unusable.
    m_poll.stop();
    if (pid <= 0 || !x11Connection())
        return;
    m_pid = pid;
    m_until = std::chrono::steady_clock::now() + kWait;
    m_poll.start();
    poll();
}

void StartedProgramMinimiser::poll() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || xcb_connection_has_error(connection) != 0) {
        m_poll.stop();
        return;
    }
    // An X server can have several screens, each with its own root window; the first match ends
    // the search.
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem > 0;
         xcb_screen_next(&roots)) {
        const xcb_window_t root = roots.data->root;
        if (const xcb_window_t window = FindProgramWindow(connection, root, m_pid);
            window != XCB_WINDOW_NONE) {
            RequestIconicState(connection, root, window);
            m_poll.stop();
            return;
        }
    }
    // Checked after the search, so a late tick still looks one last time. At 25 ms over 10000 ms
    // there are about 400 looks.
    if (std::chrono::steady_clock::now() >= m_until)
        m_poll.stop();
}

} // namespace tambrix::shell
