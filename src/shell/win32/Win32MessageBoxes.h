#pragma once

#include "check/CheckRunView.h"

#include <windows.h>

#include <string>

namespace tambrix::shell::win32 {

// A message box with an OK button and the stop or the information icon, owned by `owner`, which is disabled
// while it shows (MB_APPLMODAL). Texts are UTF-8.
void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, MessageIcon icon);

// A question with the information icon, OK (the default) and Cancel, owned by no window: every window of
// the thread is disabled while it shows (MB_TASKMODAL). True for OK; Escape and the close box are Cancel.
bool AskOkCancelBox(const std::string& caption, const std::string& text);

} // namespace tambrix::shell::win32
