#pragma once

#include "output/win32/Utf16Text.h"

#include <windows.h>

#include <string>

namespace tambrix::shell::win32 {

// UTF-8, as the window layer holds its texts, to the UTF-16 of the wide Win32 calls and back.
using win32output::FromUtf16;
using win32output::ToUtf16;

// The text of a window (a control's caption, an edit field's content) in UTF-8.
std::string WindowTextOf(HWND window);

} // namespace tambrix::shell::win32
