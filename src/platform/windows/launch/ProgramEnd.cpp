#include "platform/windows/launch/ProgramEnd.h"

#include "platform/windows/launch/TopLevelWindows.h"

#include <thread>

namespace tambrix::platform::windows {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLookInterval{10};

// Waits until no process of `job` runs or `grace` has passed; true when none runs.
bool waitUntilEmpty(const JobObject& job, std::chrono::milliseconds grace) {
    const Clock::time_point deadline = Clock::now() + grace;
    for (;;) {
        if (job.count().active == 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kLookInterval);
    }
}

} // namespace

void EndJobProcesses(JobObject& job, std::chrono::milliseconds grace) {
    if (job.count().active == 0)
        return;
    const std::vector<OwnedWindow> windows = TopLevelWindowsOf(job.processIds());
    for (const OwnedWindow& window : windows)
        ::PostMessageW(window.window, WM_CLOSE, 0, 0);
    // Without a window to close, nothing would end of its own in the grace time.
    if (!windows.empty() && waitUntilEmpty(job, grace))
        return;
    job.terminate(1);
    waitUntilEmpty(job, grace);
}

} // namespace tambrix::platform::windows
