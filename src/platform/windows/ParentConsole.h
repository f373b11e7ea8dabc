#pragma once

#include "platform/windows/UniqueHandle.h"

#include <windows.h>

namespace tambrix::platform::windows {

// The standard output and error of a program without a console of its own (one of the GUI subsystem, which
// Windows starts without any): a stream that the starter gave (a file, a pipe, NUL) stays as it is; one
// that it did not give writes to the console of the process that started the program, when that process
// has one (cmd.exe, PowerShell), for as long as this object lives. Standard input stays as given, since the
// shell that waits at that console reads its keyboard itself.
class ParentConsole {
public:
    ParentConsole();
    // Puts back the standard handles it set and leaves the console.
    ~ParentConsole();
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;

    // True when the standard stream `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) goes somewhere: it was
    // given, or it writes to the parent's console.
    static bool Writes(DWORD which);

private:
    bool m_attached = false;
    UniqueHandle m_screen; // the parent's console, as this program's standard streams that were missing
    bool m_setOutput = false, m_setError = false;
};

} // namespace tambrix::platform::windows
