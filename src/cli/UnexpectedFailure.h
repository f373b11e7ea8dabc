#pragma once

#include <exception>
#include <string>

namespace tambrix::cli {

// The line on standard error for an exception that nothing before the command's end expected (memory
// that runs out, a thread that cannot be made): "tambrix: not enough memory", or "tambrix: stopped by an
// unexpected error: " and the exception's text, escaped for the terminal. Without the line end.
std::string UnexpectedFailureText(const std::exception& error);

} // namespace tambrix::cli
