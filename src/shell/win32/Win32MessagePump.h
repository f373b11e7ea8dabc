#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tambrix::shell::win32 {

// The main window's share of the thread's message queue, for its own loop and for the dispatching that a
// check does while it waits: Alt and a letter go to `accessKey` (which says whether it took them; those it
// does not take are dropped, so they neither beep nor type), the dialog keys (Tab, Shift+Tab, the arrows
// between buttons) move the focus through the window's controls in their tab order (IsDialogMessage),
// and everything else is translated and dispatched. A letter typed on a button clicks nothing: only Alt and
// a letter are access keys. Messages of other windows (a message box, a dialog) pass as they are.
class Win32MessagePump {
public:
    explicit Win32MessagePump(std::function<bool(char letter)> accessKey);

    // The window whose messages it serves, once it exists.
    void serve(HWND window) { m_window = window; }

    // Handles one message taken from the queue.
    void handle(MSG& message);
    // Handles every message that is waiting and returns. A loop that only polls (a check waiting for a
    // running copy to end) calls it back to back with nothing waiting: after a streak of such calls each
    // one waits up to a millisecond for a message instead of returning at once, so that the wait does not
    // keep a processor busy. A WM_QUIT taken here is kept for run() and not handled.
    void dispatchPending();
    // The window's message loop: until WM_QUIT (also one that dispatchPending took), whose exit code it
    // returns.
    int run();

private:
    bool isOurs(HWND target) const;

    HWND m_window = nullptr;
    std::function<bool(char)> m_accessKey;
    std::optional<int> m_quit;
    std::chrono::steady_clock::time_point m_lastDispatchEnd{};
    int m_idleStreak = 0;
};

} // namespace tambrix::shell::win32
