#pragma once

#include "cli/CommandLine.h"
#include "cli/ResultPrinter.h"

#include <iosfwd>

namespace tambrix::cli {

// Runs one check without a window on the machine the command line names and prints the grid's clipboard
// text (UTF-8, CR LF line ends) on `out`. Returns the exit status: 0 printed, 1 the check ended with a
// message or a run-time error (its text on `err`), was cancelled at the extended-search prompt by the end
// of standard input, or its result or report could not be written, 2 a bad world file, 130 interrupted
// (nothing printed after the interrupt, no report). When comparing, 1 becomes 2 unless the comparison
// was made. The started program is left running, and a line on `err` names its process; with --end its
// processes are ended once the check is over, however it ended.
int RunHeadlessCheck(const CommandLine& line, std::ostream& out, std::ostream& err, std::istream& in);

// The same check on `services`, with the program path taken as it stands and the result printed by
// `printer` (made for `line`).
int RunHeadlessCheck(const CommandLine& line, ResultPrinter& printer, platform::SystemServices& services,
                     std::ostream& out, std::ostream& err, std::istream& in);

} // namespace tambrix::cli
