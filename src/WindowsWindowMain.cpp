// The window program of the Windows build, tambrix.exe, which Explorer and the Start menu start: a program
// of the GUI subsystem, so that no console appears. Without a command it opens the window. With one (a
// shortcut's, or tambrix.exe typed by its full name) it runs the command as tambrix.com does, writing to the
// files and pipes it was given and otherwise to its starter's console; where there is neither, what the
// command wrote is shown in a message box.
#include "WindowsCommand.h"
#include "platform/windows/ParentConsole.h"
#include "platform/windows/WideText.h"
#include "shell/win32/WindowApplication.h"

#include <windows.h>

#include <iostream>
#include <optional>
#include <sstream>

namespace {

// True when the words ask for the window: none at all (Explorer, the Start menu), or only those that a
// window start takes (--world FILE, words that are no options). Words that do not parse are the command's
// to refuse.
bool AsksForWindow(const std::vector<std::string>& words, tambrix::cli::CommandLine& line) {
    if (words.empty())
        return true;
    try {
        line = tambrix::cli::ParseCommandLine(words);
        return line.action == tambrix::cli::CommandLine::Action::Window;
    } catch (const tambrix::cli::CommandLineError&) {
        return false;
    }
}

// Shows what the command wrote to streams that went nowhere, so that it is not lost: its lines as they
// are, without the line break at the end, which a message box would show as an empty line.
void ShowLostOutput(std::string text, int status) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        ::MessageBoxW(nullptr, tambrix::platform::windows::Widen(text).c_str(), L"Tambrix",
                      MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
}

} // namespace

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int showCommand) {
    using tambrix::platform::windows::ParentConsole;
    const std::vector<std::string> words = tambrix::CommandWords();
    tambrix::cli::CommandLine line;
    if (!AsksForWindow(words, line)) {
        // The console is left again before a window would open, so that a Ctrl+C typed there later does not
        // end the window.
        const ParentConsole console;
        std::ostringstream lostOut, lostErr;
        const std::optional<int> status =
            tambrix::RunCommand(words, line, ParentConsole::Writes(STD_OUTPUT_HANDLE) ? std::cout : lostOut,
                                ParentConsole::Writes(STD_ERROR_HANDLE) ? std::cerr : lostErr);
        ShowLostOutput(lostOut.str() + lostErr.str(), status.value_or(0));
        if (status)
            return *status;
    }
    return tambrix::shell::win32::RunWindow(line.worldFile, showCommand);
}
