#include "cli/HeadlessCommand.h"

#include "cli/CompareCommand.h"
#include "cli/HeadlessCheck.h"
#include "cli/ProcessListing.h"
#include "platform/SettingsFileError.h"

#include <ostream>

namespace tambrix::cli {

namespace {

// What the parsed command line asks for; nullopt for the window.
std::optional<int> runAction(const CommandLine& line, std::ostream& out, std::ostream& err,
                             std::istream& in) {
    switch (line.action) {
    case CommandLine::Action::EndAtOnce:
        return 0;
    case CommandLine::Action::Help:
        out << UsageText();
        return 0;
    case CommandLine::Action::Version:
        out << VersionText();
        return 0;
    case CommandLine::Action::Compare:
        return RunCompare(line, out, err);
    case CommandLine::Action::Processes:
        return RunProcessListing(line, out, err);
    case CommandLine::Action::Check:
        return RunHeadlessCheck(line, out, err, in);
    case CommandLine::Action::Window:
        return std::nullopt;
    }
    return 2;
}

} // namespace

std::optional<int> RunHeadlessCommand(const std::vector<std::string>& arguments, CommandLine& line,
                                      std::ostream& out, std::ostream& err, std::istream& in) {
    try {
        line = ParseCommandLine(arguments);
    } catch (const CommandLineError& error) {
        err << "tambrix: " << error.text << " (see tambrix --help)\n";
        return 2;
    }
    // A settings file of this machine that is refused is a bad input, as a world file is.
    try {
        return runAction(line, out, err, in);
    } catch (const platform::SettingsFileError& error) {
        err << "tambrix: " << error.what() << '\n';
        return 2;
    }
}

} // namespace tambrix::cli
