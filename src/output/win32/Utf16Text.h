#pragma once

#include <string>
#include <string_view>

namespace tambrix::win32output {

// UTF-8, as the program holds its texts, to the UTF-16 of the wide Win32 calls and back, for the Windows
// services of the output and the window that uses them. Invalid sequences become U+FFFD.
std::wstring ToUtf16(std::string_view utf8);
std::string FromUtf16(std::wstring_view utf16);

} // namespace tambrix::win32output
