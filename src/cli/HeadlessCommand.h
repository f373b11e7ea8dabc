#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::cli {

// The command for the words after the program's name: parses them into `line` and runs every action but the
// window (the help, the version, --compare, --pid, a check). Returns the exit status, 2 for arguments that
// do not parse (the reason on `err`); nothing when the words ask for the window, which is the caller's to
// open with `line`.
std::optional<int> RunHeadlessCommand(const std::vector<std::string>& arguments, CommandLine& line,
                                      std::ostream& out, std::ostream& err, std::istream& in);

} // namespace tambrix::cli
