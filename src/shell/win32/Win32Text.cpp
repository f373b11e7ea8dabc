/*
 * Reads a window's text as UTF-16 and returns it as UTF-8.
 */
#include "shell/win32/Win32Text.h"

namespace tambrix::shell::win32 {

std::string WindowTextOf(HWND window) {
    // One more for the terminating zero, which the resize drops.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return FromUtf16(text);
}

} // namespace tambrix::shell::win32
