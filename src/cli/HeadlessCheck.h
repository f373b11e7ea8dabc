#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace tambrix::cli {

// Runs one check without a window on the machine the command line names and prints the grid's clipboard
// text (UTF-8, CR LF line ends) on `out`. Returns the exit status: 0 printed, 1 the check ended with a
// message or a run-time error (its text on `err`), 2 a bad world file, 130 interrupted.
int RunHeadlessCheck(const CommandLine& line, std::ostream& out, std::ostream& err, std::istream& in);

} // namespace tambrix::cli
