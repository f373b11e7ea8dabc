#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace tambrix::platform::windows {

// A top-level window and the process it belongs to.
struct OwnedWindow {
    HWND window = nullptr;
    std::uint32_t pid = 0;
};

// The top-level windows of the desktop (EnumWindows, hidden ones too) that belong to one of `pids`.
std::vector<OwnedWindow> TopLevelWindowsOf(const std::vector<std::uint32_t>& pids);

} // namespace tambrix::platform::windows
