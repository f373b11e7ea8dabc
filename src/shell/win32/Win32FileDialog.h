#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tambrix::shell::win32 {

// The characters of the path field that the file dialog is given as its file name.
inline constexpr std::size_t kBrowseNameLimit = 79;

// The Search button's file dialog (GetOpenFileNameW), owned by `owner`: in the folder of `fieldPath` (a
// relative one taken from the current directory) or the nearest folder above it that exists (the current
// directory for an empty text), with the
// designed filter "Programme (*.exe)" for *.EXE, and as its file name the first kBrowseNameLimit characters
// of the field (their file name alone where their folder is the folder shown). The chosen file's path, or
// none when the user cancels. UTF-8.
std::optional<std::string> BrowseForProgramFile(HWND owner, const std::string& fieldPath);

} // namespace tambrix::shell::win32
