/*
 * Builds the folded key under which paths are compared, and makes paths absolute; both work on
 * wide text and convert back.
 */
#include "platform/windows/PathKey.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <algorithm>

namespace tambrix::platform::windows {

std::string PathKey(const std::string& path) {
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (!wide.empty())
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Narrow(wide);
}

std::string FullPath(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return path;
    // The sizing call counts the terminating null, the second does not: "C:\a" needs 5 and then
    // gives 4. A length of `needed` or more means the result grew in between.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return Narrow(full);
}

} // namespace tambrix::platform::windows
