// The entry point of the Windows build: the headless command alone (this build has no window).
#include "cli/CommandLine.h"
#include "cli/CompareCommand.h"
#include "cli/HeadlessCheck.h"
#include "cli/ProcessListing.h"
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
    // Results, messages and the help are UTF-8; a console shows them as such once told so.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // The standard streams carry bytes as they are, as on Linux: the clipboard text ends its lines with CR LF
    // itself, which text mode would turn into CR CR LF, and a saved result read from standard input must
    // give the bytes that were saved.
    for (std::FILE* stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);

    using tambrix::cli::CommandLine;
    CommandLine line;
    try {
        line = tambrix::cli::ParseCommandLine(Arguments());
    } catch (const tambrix::cli::CommandLineError& error) {
        std::cerr << "tambrix: " << error.text << " (see tambrix --help)\n";
        return 2;
    }
    switch (line.action) {
    case CommandLine::Action::EndAtOnce:
        return 0;
    case CommandLine::Action::Help:
        std::cout << tambrix::cli::UsageText();
        return 0;
    case CommandLine::Action::Version:
        std::cout << tambrix::cli::VersionText();
        return 0;
    case CommandLine::Action::Compare:
        return tambrix::cli::RunCompare(line, std::cout, std::cerr);
    case CommandLine::Action::Processes:
        return tambrix::cli::RunProcessListing(line, std::cout, std::cerr);
    case CommandLine::Action::Check:
        return tambrix::cli::RunHeadlessCheck(line, std::cout, std::cerr, std::cin);
    case CommandLine::Action::Window:
        std::cerr << "tambrix: this build has no window; check a program with --check (see tambrix --help)\n";
        return 2;
    }
    return 2;
}
