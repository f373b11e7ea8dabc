#pragma once

#include <string>
#include <string_view>

namespace tambrix::platform::windows {

// UTF-8, as the rest of the program holds texts, to the UTF-16 of the wide Win32 calls and back. Invalid
// sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

} // namespace tambrix::platform::windows
