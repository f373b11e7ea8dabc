#pragma once

#include <string>
#include <string_view>

namespace tambrix::platform::simulated {

// Windows paths of the simulated machine: "C:\DIR\FILE.EXE". Letter case does not count.
struct WindowsPath {
    // The absolute, normalised form of `path` ("." and ".." resolved, no doubled or trailing backslash
    // but for a drive's root "C:\"), resolved against `currentDirectory` (absolute, with a drive) when it
    // has no drive, is rooted without one ("\APPS"), or names a drive without a backslash ("D:APPS",
    // taken from that drive's root unless it is the current drive).
    static std::string resolve(std::string_view path, std::string_view currentDirectory);
    // True when both name the same path, A to Z and a to z taken as equal.
    static bool same(std::string_view a, std::string_view b);
};

} // namespace tambrix::platform::simulated
