#pragma once

#include <xcb/xcb.h>

namespace tambrix::shell {

// The first top-level window of a program on an X11 display: of the clients that the window manager lists
// on `root` (_NET_CLIENT_LIST, in the order they were managed), the first whose _NET_WM_PID names `pid`
// or another process of its session (the program runs in a session of its own), and that is mapped in
// the normal state (WM_STATE NormalState). XCB_WINDOW_NONE when there is none yet, and where no window
// manager lists its clients.
xcb_window_t FindProgramWindow(xcb_connection_t* connection, xcb_window_t root, int pid);

// Asks the window manager to iconify `window` as the ICCCM has a client do it: a WM_CHANGE_STATE client
// message with IconicState, sent to the root window for the manager's substructure redirection.
void RequestIconicState(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);

} // namespace tambrix::shell
