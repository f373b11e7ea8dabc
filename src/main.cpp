#include "cli/HeadlessCommand.h"
#include "shell/WindowApplication.h"

#include <iostream>

int main(int argc, char** argv) {
    tambrix::cli::CommandLine line;
    if (const auto status = tambrix::cli::RunHeadlessCommand(std::vector<std::string>(argv + 1, argv + argc),
                                                             line, std::cout, std::cerr, std::cin))
        return *status;
    // Only the window touches the display; every other action has ended before this point. Qt takes its
    // own options (line.qtOptions) from argv itself.
    return tambrix::shell::RunWindow(argc, argv, line.worldFile,
                                     tambrix::cli::ChoosesTheDisplay(line.qtOptions));
}
