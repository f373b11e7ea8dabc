#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace tambrix::cli {

// Compares the two saved results of --compare OLD NEW and prints one line per module on `out`. Returns
// the exit status, as diff does: 0 the same, 1 they differ, 2 a file cannot be read or holds no result,
// or the lines could not be written (the reason on `err`).
int RunCompare(const CommandLine& line, std::ostream& out, std::ostream& err);

} // namespace tambrix::cli
