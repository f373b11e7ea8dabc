#pragma once

#include "cli/CommandLine.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tambrix {

// The words of the command line as Windows gives it (UTF-16), split as the C run-time library splits them,
// in UTF-8 as the rest of the program holds texts. The program's own name is left out.
std::vector<std::string> CommandWords();

// The headless command on the standard streams, as both Windows programs run it: parses `words` into `line`
// and runs every action but the window, writing a console whole characters at a time and files and pipes
// byte for byte (`outBytes` and `errBytes` are the byte streams for standard output and error when they are
// no console). Returns the exit status, or nothing when the words ask for the window.
std::optional<int> RunCommand(const std::vector<std::string>& words, cli::CommandLine& line,
                              std::ostream& outBytes, std::ostream& errBytes);

} // namespace tambrix
