#pragma once

#include <windows.h>

#include <string>

namespace tambrix::platform::windows {

// The system's own text for a Win32 error code (FormatMessageW, UTF-8, without the trailing line end);
// "error N" when the system has none.
std::string SystemErrorText(DWORD error);

} // namespace tambrix::platform::windows
