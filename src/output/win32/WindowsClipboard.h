#pragma once

#include <windows.h>

#include <string>

namespace tambrix::win32output {

// Replaces the whole content of the clipboard with `text` (UTF-8, with its own line ends) in two formats,
// each with a terminating zero: CF_UNICODETEXT, and CF_TEXT in the ANSI code page, where a character that
// the code page lacks becomes its default character ("?"). A zero byte in `text` ends it for every reader.
// `owner` is the window that owns the clipboard afterwards; null leaves it to no window. Another program may
// hold the clipboard open for a moment (a viewer reading it), so opening is tried for about half a second
// before ClipboardError::cannotOpen() is thrown. ClipboardError::cannotWrite() when the clipboard cannot be
// emptied or refuses a format (what it took stays); std::bad_alloc when the memory for the text cannot be
// had, which leaves the clipboard as it was.
void PutClipboardText(const std::string& text, HWND owner);

} // namespace tambrix::win32output
