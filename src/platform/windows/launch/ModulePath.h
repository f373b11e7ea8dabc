#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

namespace tambrix::platform::windows {

// The full path of the open file `file` as Windows spells it (GetFinalPathNameByHandleW), in UTF-8, with a
// drive letter where it has one: the "\\?\" prefix is dropped and "\\?\UNC\" becomes "\\". Empty when the
// handle names no file.
std::string FinalPathOf(HANDLE file);

// The full path under which the loader of `process` knows the module mapped at `base` (GetModuleFileNameExW),
// in UTF-8; empty when the loader does not list it (yet).
std::string LoaderPathOf(HANDLE process, const void* base);

// `path` without the prefix that marks a path of the Win32 file namespace ("\\?\" or "\\?\UNC\").
std::wstring WithoutLongPathPrefix(std::wstring_view path);

// The image name that a debug event points at: `address` in `process` holds a pointer to the name, UTF-16
// when `unicode`, ANSI otherwise. Empty when there is none or it cannot be read.
std::string DebuggeeImageName(HANDLE process, const void* address, bool unicode);

} // namespace tambrix::platform::windows
