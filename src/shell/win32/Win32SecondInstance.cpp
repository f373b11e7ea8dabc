/*
 * Finds the full path of the running executable, then starts it again with one argument and closes
 * both handles at once, which leaves the new process running.
 */
#include "shell/win32/Win32SecondInstance.h"

#include "app/SecondInstanceArgument.h"
#include "shell/win32/Win32Text.h"

#include <windows.h>

#include <string>

namespace tambrix::shell::win32 {

namespace {

std::wstring runningExecutable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut and its length returned as the full buffer size, so only
        // a smaller length proves it complete: 260 in a buffer of 260 means another try with 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

void StartSecondInstance() {
    const std::wstring executable = runningExecutable();
    if (executable.empty())
        return;
    // The quotes keep a path with spaces one argument. CreateProcessW may write into the line,
    // hence a string of its own.
    std::wstring line = L"\"" + executable + L"\" " + ToUtf16(app::SecondInstanceArgument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // tambrix.com is a console program: it would get a console window of its own otherwise.
    if (::CreateProcessW(executable.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &startup, &started)) {
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    }
}

} // namespace tambrix::shell::win32
