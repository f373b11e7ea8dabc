#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>
#include <string>

namespace tambrix::cli {

// Lists every module that the processes of --pid map now, with the columns, check values and formats of
// a check, without starting anything. Returns the exit status: 0 printed (or, with --compare-with, the
// same as the saved result), 1 a process does not exist or cannot be read, a run-time error, or a
// difference from the saved result; 2 a saved result that cannot be read or a listing that did not finish
// while comparing.
int RunProcessListing(const CommandLine& line, std::ostream& out, std::ostream& err);

// The same with the back end's caches in `cacheDirectory` (tests, benchmarks).
int RunProcessListing(const CommandLine& line, const std::string& cacheDirectory, std::ostream& out,
                      std::ostream& err);

} // namespace tambrix::cli
