/*
 * Finds the windows of given processes: EnumWindows hands each top-level window to visit(), which
 * keeps those with a wanted process id in the Search reached through its context value.
 */
#include "platform/windows/launch/TopLevelWindows.h"

#include <algorithm>

namespace tambrix::platform::windows {
namespace {

struct Search {
    const std::vector<std::uint32_t>* pids;
    std::vector<OwnedWindow> found;
};

BOOL CALLBACK visit(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    if (::GetWindowThreadProcessId(window, &pid) != 0 &&
        std::find(search->pids->begin(), search->pids->end(), pid) != search->pids->end())
        search->found.push_back({window, static_cast<std::uint32_t>(pid)});
    // FALSE would stop the enumeration at this window.
    return TRUE;
}

} // namespace

std::vector<OwnedWindow> TopLevelWindowsOf(const std::vector<std::uint32_t>& pids) {
    Search search{&pids, {}};
    // Without ids no window could match.
    if (!pids.empty())
        ::EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return std::move(search.found);
}

} // namespace tambrix::platform::windows
