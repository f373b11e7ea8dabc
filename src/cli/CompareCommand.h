#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace tambrix::cli {

// Compares the saved results of --compare: OLD with NEW, one line per module on `out`; or each RESULT of
// --compare BASE RESULT... (and NEW with --changes-only) with the first, only the lines of modules that are
// not the same, each line begun by the file name of the result it belongs to (and its host in brackets,
// where the results name hosts that differ). What a pair could not compare (dates or times in other
// formats) is said once on `err`. Returns the exit status, as diff does: 0 all are the same, 1 any differs,
// 2 a file cannot be read or holds no result (then nothing is compared), or the lines could not be written
// (the reason on `err`).
int RunCompare(const CommandLine& line, std::ostream& out, std::ostream& err);

} // namespace tambrix::cli
