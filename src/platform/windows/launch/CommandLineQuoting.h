#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tambrix::platform::windows {

// One argument written so that the C run-time library's command-line parser gives it back exactly:
// unchanged when it holds no space, tab, line break or quote and is not empty; otherwise in quotes, with
// each quote escaped by a backslash and the backslashes before a quote or the closing quote doubled.
std::wstring QuotedArgument(std::wstring_view argument);

// The command line of a program: `program` in quotes (the parser takes the program's name up to the next
// quote, without escapes; a file name holds no quote), then each argument after a space, quoted as above.
std::wstring CommandLine(std::wstring_view program, const std::vector<std::wstring>& arguments);

} // namespace tambrix::platform::windows
