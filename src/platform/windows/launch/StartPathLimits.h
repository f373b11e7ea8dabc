#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace tambrix::platform::windows {

// The longest paths that a new process is made with. Beyond the classic MAX_PATH limits CreateProcessW
// fails, or under Wine corrupts our memory (a start directory) or loses the program (a program path, even
// by its short 8.3 form), so such paths are refused before any start.

// A program file's path, without the terminating zero.
inline constexpr std::size_t kLongestProgramPath = MAX_PATH - 1;
// A current directory, without the backslash that ends it: the system makes a new process's current
// directory with that backslash and a terminating zero within MAX_PATH.
inline constexpr std::size_t kLongestStartDirectory = MAX_PATH - 2;

// Throws ProgramStartError::system() with the system's text for a name that is too long when `program` or
// `directory` (UTF-16; empty: ours) is longer than its limit.
void RequireStartablePaths(const std::wstring& program, const std::wstring& directory);

} // namespace tambrix::platform::windows
