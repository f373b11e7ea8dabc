// The entry point of the Windows build: the headless command alone (this build has no window).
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
#include <string>
#include <vector>

namespace {

// The command line as Windows gives it (UTF-16), split as the C run-time library splits it, in UTF-8 as
// the rest of the program holds texts. The program's own name is left out.
std::vector<std::string> Arguments() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> words(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i)
        arguments.push_back(tambrix::platform::windows::Narrow(words.get()[i]));
    return arguments;
}

} // namespace

int main() {
    using tambrix::platform::windows::ConsoleInputUtf8;
    using tambrix::platform::windows::StandardTextStream;
    // Results, messages and the help are UTF-8: a console is written whole characters at a time in UTF-16,
    // whatever its code page, and its input code page is UTF-8 until the command ends.
    const ConsoleInputUtf8 input;
    // The standard streams carry bytes as they are, as on Linux: the clipboard text ends its lines with CR LF
    // itself, which text mode would turn into CR CR LF, and a saved result read from standard input must
    // give the bytes that were saved.
    for (std::FILE* stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);

    StandardTextStream out(STD_OUTPUT_HANDLE, std::cout);
    StandardTextStream err(STD_ERROR_HANDLE, std::cerr);

    tambrix::cli::CommandLine line;
    if (const auto status =
            tambrix::cli::RunHeadlessCommand(Arguments(), line, out.stream(), err.stream(), std::cin))
        return *status;
    err.stream() << "tambrix: this build has no window; check a program with --check (see tambrix --help)\n";
    return 2;
}
