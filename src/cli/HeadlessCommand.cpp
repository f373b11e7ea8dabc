#include "cli/HeadlessCommand.h"

#include "base/TextEncoding.h"
#include "cli/CompareCommand.h"
#include "cli/HeadlessCheck.h"
#include "cli/ProcessListing.h"
#include "cli/ReplacedListing.h"
#include "cli/UnexpectedFailure.h"
#include "platform/SettingsFileError.h"

#include <exception>
#include <ostream>

namespace tambrix::cli {

namespace {

std::optional<int> runCommand(const std::vector<std::string>& arguments, CommandLine& line, std::ostream& out,
                              std::ostream& err, std::istream& in) {
    try {
        line = ParseCommandLine(arguments);
    } catch (const CommandLineError& error) {
        err << "tambrix: " << TerminalText(error.text) << " (see tambrix --help)\n";
        return 2;
    }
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
    case CommandLine::Action::Replaced:
        return RunReplacedListing(line, out, err);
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
        return runCommand(arguments, line, out, err, in);
    } catch (const platform::SettingsFileError& error) {
        // A settings file of this machine that is refused is a bad input, as a world file is.
        err << "tambrix: " << TerminalText(error.what()) << '\n';
        return 2;
    } catch (const std::exception& error) {
        // The last resort: no exception ends the command with an abort. A comparison that could not be
        // made has status 2, as diff's.
        err << UnexpectedFailureText(error) << '\n';
        return line.action == CommandLine::Action::Compare || line.compareWith ? 2 : 1;
    } catch (...) {
        // Something that is no std::exception (a library's own type): said as plainly, never an abort.
        err << UnexpectedFailureText(std::runtime_error("no description")) << '\n';
        return line.action == CommandLine::Action::Compare || line.compareWith ? 2 : 1;
    }
}

} // namespace tambrix::cli
