#include "platform/windows/ParentConsole.h"

namespace tambrix::platform::windows {

bool ParentConsole::Writes(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    // A handle value that names no object (left over from a starter that closed it) is no stream either.
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

ParentConsole::ParentConsole() {
    if (Writes(STD_OUTPUT_HANDLE) && Writes(STD_ERROR_HANDLE))
        return;
    // Fails where the starter has no console (Explorer, a service), or where this program has one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    m_attached = true;
    // Attaching may already have made the console the missing streams; any that are still missing get the
    // console's screen buffer.
    m_screen.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    if (!m_screen)
        return;
    if (!Writes(STD_OUTPUT_HANDLE))
        m_setOutput = ::SetStdHandle(STD_OUTPUT_HANDLE, m_screen.get()) != 0;
    if (!Writes(STD_ERROR_HANDLE))
        m_setError = ::SetStdHandle(STD_ERROR_HANDLE, m_screen.get()) != 0;
}

ParentConsole::~ParentConsole() {
    if (m_setOutput)
        ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    if (m_setError)
        ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
    m_screen.reset();
    if (m_attached)
        ::FreeConsole();
}

} // namespace tambrix::platform::windows
