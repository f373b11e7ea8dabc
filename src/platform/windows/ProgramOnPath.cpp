/*
 * Finds the file that a bare program name stands for, and falls back to the name as given.
 */
#include "platform/windows/ProgramOnPath.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace tambrix::platform::windows {

std::string ProgramOnPath(const std::string& name) {
    const std::wstring wide = Widen(name);
    if (wide.empty() || name.find_first_of("\\/:") != std::string::npos ||
        ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
        return name;
    // The sizing call counts the terminating null and the second does not, so a length that
    // reaches `needed` means the answer changed in between.
    const DWORD needed = ::SearchPathW(nullptr, wide.c_str(), L".exe", 0, nullptr, nullptr);
    if (needed == 0)
        return name;
    std::wstring found(needed, L'\0');
    const DWORD length = ::SearchPathW(nullptr, wide.c_str(), L".exe", needed, found.data(), nullptr);
    if (length == 0 || length >= needed)
        return name;
    found.resize(length);
    return Narrow(found);
}

} // namespace tambrix::platform::windows
