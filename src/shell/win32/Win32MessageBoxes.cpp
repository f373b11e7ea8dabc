/*
 * Converts the UTF-8 texts to UTF-16 and shows them in modal system message boxes, returning once
 * the user has answered.
 */
#include "shell/win32/Win32MessageBoxes.h"

#include "shell/win32/Win32Text.h"

namespace tambrix::shell::win32 {

void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, MessageIcon icon) {
    // Every icon other than Stop shows as information.
    const UINT iconStyle = icon == MessageIcon::Stop ? MB_ICONSTOP : MB_ICONINFORMATION;
    ::MessageBoxW(owner, ToUtf16(text).c_str(), ToUtf16(caption).c_str(), MB_OK | iconStyle | MB_APPLMODAL);
}

bool AskOkCancelBox(const std::string& caption, const std::string& text) {
    return ::MessageBoxW(nullptr, ToUtf16(text).c_str(), ToUtf16(caption).c_str(),
                         MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON1 | MB_TASKMODAL) == IDOK;
}

} // namespace tambrix::shell::win32
