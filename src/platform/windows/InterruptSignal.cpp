#include "platform/InterruptSignal.h"

#include <windows.h>

#include <atomic>

namespace tambrix::platform {

namespace {

std::atomic<bool> g_interruptArrived{false};

// Set by the handler, so that a wait sees an interrupt that came before it began. Made once, kept for the
// life of the process.
HANDLE interruptEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Runs on a thread of its own. The first Ctrl+C or Ctrl+Break is noted; a second one is left to the next
// handler, the system's, which ends the process.
BOOL WINAPI onControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    if (g_interruptArrived.exchange(true))
        return FALSE;
    ::SetEvent(interruptEvent());
    return TRUE;
}

// How often a wait looks again where standard input cannot be waited on (a pipe, a console with keys that
// make no line yet).
constexpr DWORD kPollMilliseconds = 20;

// True when the console's pending input holds a whole line (a pressed Enter) or its end (Ctrl+Z). Records
// at its head that a line reader passes over (key releases, mouse, focus and size events) are removed, so
// that they do not keep the handle signalled.
bool consoleLineReady(HANDLE input) {
    for (;;) {
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!::PeekConsoleInputW(input, records, 64, &count) || count == 0)
            return false;
        DWORD passable = 0;
        while (passable < count &&
               !(records[passable].EventType == KEY_EVENT && records[passable].Event.KeyEvent.bKeyDown))
            ++passable;
        if (passable == 0) {
            for (DWORD i = 0; i < count; ++i) {
                const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
                if (records[i].EventType == KEY_EVENT && key.bKeyDown &&
                    (key.wVirtualKeyCode == VK_RETURN || key.uChar.UnicodeChar == 0x1A))
                    return true;
            }
            return false;
        }
        DWORD removed = 0;
        ::ReadConsoleInputW(input, records, passable, &removed);
    }
}

} // namespace

InterruptScope::InterruptScope() {
    g_interruptArrived = false;
    ::ResetEvent(interruptEvent());
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptScope::~InterruptScope() {
    ::SetConsoleCtrlHandler(onControl, FALSE);
}

bool InterruptArrived() {
    return g_interruptArrived;
}

int InterruptStatus() {
    return 130; // as a shell reports a command that Ctrl+C ended
}

bool WaitForInputOrInterrupt() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE event = interruptEvent();
    DWORD consoleMode = 0;
    const bool console = input && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &consoleMode);
    const DWORD type = input && input != INVALID_HANDLE_VALUE ? ::GetFileType(input) : FILE_TYPE_UNKNOWN;
    while (!g_interruptArrived) {
        if (console) {
            if (consoleLineReady(input))
                break;
            // Keys that make no line yet stay pending: look again after a while, or when more input comes.
            INPUT_RECORD record;
            DWORD count = 0;
            const bool pending = ::PeekConsoleInputW(input, &record, 1, &count) && count > 0;
            const HANDLE handles[] = {event, input};
            ::WaitForMultipleObjects(pending ? 1 : 2, handles, FALSE, pending ? kPollMilliseconds : INFINITE);
        } else if (type == FILE_TYPE_PIPE) {
            // A pipe has no state to wait for: its bytes are counted instead. A pipe that cannot be peeked
            // (its writer closed it) is at its end, which is something to read.
            DWORD available = 0;
            if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0)
                break;
            ::WaitForSingleObject(event, kPollMilliseconds);
        } else {
            break; // a file, or no standard input: reading it never waits
        }
    }
    return g_interruptArrived;
}

} // namespace tambrix::platform
