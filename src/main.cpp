/*
 * Parses the command line and hands control to the one action it asks for. The compare, listing,
 * check and window actions return the exit status themselves, while help and version print their
 * text and end with 0. A CommandLineError ends the program with 2 before any action starts.
 */
#include "cli/CommandLine.h"
#include "cli/CompareCommand.h"
#include "cli/HeadlessCheck.h"
#include "cli/ProcessListing.h"
#include "shell/WindowApplication.h"

#include <iostream>

int main(int argc, char** argv) {
    using tambrix::cli::CommandLine;
    CommandLine line;
    try {
        line = tambrix::cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
    // Only the window touches the display; every other action has ended before this point.
    case CommandLine::Action::Window:
        return tambrix::shell::RunWindow(argc, argv, line.worldFile);
    }
    // Reached only when no case above matches; the status is the same as for a command line error.
    return 2;
}
