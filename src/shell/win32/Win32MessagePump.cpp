#include "shell/win32/Win32MessagePump.h"

#include <utility>

namespace tambrix::shell::win32 {

namespace {

// Dispatches that follow one another this closely, with nothing to handle, come from a loop that only
// polls; after this many in a row, each one waits briefly for a message.
constexpr auto kQuickDispatchGap = std::chrono::microseconds(100);
constexpr int kPollingStreak = 200;

} // namespace

Win32MessagePump::Win32MessagePump(std::function<bool(char)> accessKey) : m_accessKey(std::move(accessKey)) {}

bool Win32MessagePump::isOurs(HWND target) const {
    return m_window && target && (target == m_window || ::IsChild(m_window, target));
}

void Win32MessagePump::handle(MSG& message) {
    if (isOurs(message.hwnd)) {
        if (message.message == WM_SYSCHAR && message.wParam < 0x80 && message.wParam > L' ') {
            m_accessKey(static_cast<char>(message.wParam));
            return;
        }
        if (message.message == WM_CHAR) {
            // The dialog manager would take a letter on a button for that button's access key.
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
            return;
        }
        if (::IsDialogMessageW(m_window, &message))
            return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void Win32MessagePump::dispatchPending() {
    const auto now = std::chrono::steady_clock::now();
    const bool quick = now - m_lastDispatchEnd < kQuickDispatchGap;
    if (!quick)
        m_idleStreak = 0;
    if (m_idleStreak >= kPollingStreak)
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    bool handled = false;
    MSG message;
    while (!m_quit && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        handled = true;
        if (message.message == WM_QUIT) {
            m_quit = static_cast<int>(message.wParam);
            break;
        }
        handle(message);
    }
    m_idleStreak = quick && !handled ? m_idleStreak + 1 : 0;
    m_lastDispatchEnd = std::chrono::steady_clock::now();
}

int Win32MessagePump::run() {
    MSG message;
    while (!m_quit) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            m_quit = got == 0 ? static_cast<int>(message.wParam) : 1;
            break;
        }
        handle(message);
    }
    return *m_quit;
}

} // namespace tambrix::shell::win32
