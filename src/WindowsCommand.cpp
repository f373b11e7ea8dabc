#include "WindowsCommand.h"

#include "cli/HeadlessCommand.h"
#include "platform/windows/ConsoleText.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <memory>

namespace tambrix {

std::vector<std::string> CommandWords() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> words(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i)
        arguments.push_back(platform::windows::Narrow(words.get()[i]));
    return arguments;
}

std::optional<int> RunCommand(const std::vector<std::string>& words, cli::CommandLine& line,
                              std::ostream& outBytes, std::ostream& errBytes) {
    using platform::windows::ConsoleInputUtf8;
    using platform::windows::StandardTextStream;
    // Results, messages and the help are UTF-8: a console is written whole characters at a time in UTF-16,
    // whatever its code page, and its input code page is UTF-8 until the command ends.
    const ConsoleInputUtf8 input;
    // The standard streams carry bytes as they are, as on Linux: the clipboard text ends its lines with CR LF
    // itself, which text mode would turn into CR CR LF, and a saved result read from standard input must
    // give the bytes that were saved. A program of the GUI subsystem may have no stream there at all.
    for (std::FILE* stream : {stdin, stdout, stderr})
        if (const int descriptor = ::_fileno(stream); descriptor >= 0)
            ::_setmode(descriptor, _O_BINARY);

    StandardTextStream out(STD_OUTPUT_HANDLE, outBytes);
    StandardTextStream err(STD_ERROR_HANDLE, errBytes);
    return cli::RunHeadlessCommand(words, line, out.stream(), err.stream(), std::cin);
}

} // namespace tambrix
