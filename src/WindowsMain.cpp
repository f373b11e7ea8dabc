// The console program of the Windows build, tambrix.com: the command as a console program runs it, with
// its output, exit status and Ctrl+C in the console or pipe it was started from. Without a command it opens
// the window, as the Linux program does, and the console waits until the window closes. cmd.exe and
// PowerShell find it before tambrix.exe beside it, so `tambrix ...` typed at a prompt runs this one.
#include "WindowsCommand.h"
#include "shell/win32/WindowApplication.h"

#include <windows.h>

#include <iostream>

int main() {
    tambrix::cli::CommandLine line;
    if (const auto status = tambrix::RunCommand(tambrix::CommandWords(), line, std::cout, std::cerr))
        return *status;
    return tambrix::shell::win32::RunWindow(line.worldFile, SW_SHOWDEFAULT);
}
