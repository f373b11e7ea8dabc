#include "cli/CommandLine.h"

#include "app/SecondInstanceArgument.h"

namespace tambrix::cli {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (!arguments.empty() && arguments.front() == app::SecondInstanceArgument) {
        line.action = CommandLine::Action::EndAtOnce;
        return line;
    }
    bool check = false;
    std::string ignored; // the first word that is no option
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw CommandLineError{argument + " needs a value"};
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (argument == "--world") {
            line.worldFile = value();
        } else if (argument == "--check") {
            line.programPath = value();
            check = true;
        } else if (argument == "--report") {
            line.reportFile = value();
        } else if (argument == "--extended") {
            line.extendedSearch = true;
        } else if (argument.starts_with('-')) {
            throw CommandLineError{"unknown argument: " + argument};
        } else if (ignored.empty()) {
            ignored = argument;
        }
    }
    if (check && !ignored.empty())
        throw CommandLineError{"unknown argument: " + ignored};
    if (line.extendedSearch && !check)
        throw CommandLineError{"--extended needs --check"};
    if (line.reportFile && !check)
        throw CommandLineError{"--report needs --check"};
    line.action = check ? CommandLine::Action::Check : CommandLine::Action::Window;
    return line;
}

std::string UsageText() {
    return "Usage: tambrix [--world FILE] --check PROGRAM [--extended] [--report FILE.pdf]\n"
           "       tambrix [--world FILE]\n"
           "\n"
           "Lists the libraries that PROGRAM brings into memory or maps once more: tambrix takes a snapshot\n"
           "of the loaded modules, starts PROGRAM, takes a second snapshot and prints one tab-separated "
           "line\n"
           "per module (name, product name, file name, file version, size, date, time and check value),\n"
           "after a header line in the language of TAMBRIX.INI ($XDG_CONFIG_HOME/tambrix).\n"
           "\n"
           "  --check PROGRAM  check PROGRAM without a window and print the result on standard output\n"
           "  --extended       extended library search: after starting PROGRAM, wait until a line is\n"
           "                   entered on standard input (end of input cancels the second snapshot)\n"
           "  --report FILE    also write the printed report of the check to FILE as PDF (landscape,\n"
           "                   the page size of the locale); no display is needed\n"
           "  --world FILE     work on the simulated Windows 3.1 machine described by FILE (JSON)\n"
           "                   instead of this machine\n"
           "  --help           show this text\n"
           "\n"
           "Exit status: 0 the check ran and its result was printed; 1 the check ended with a message or\n"
           "an error (printed on standard error), or the report could not be written; 2 bad arguments or\n"
           "a bad world file; 130 interrupted.\n";
}

} // namespace tambrix::cli
