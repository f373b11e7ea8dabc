#pragma once

#include "platform/windows/launch/JobObject.h"

#include <chrono>

namespace tambrix::platform::windows {

// Ends the processes of `job`: asks each top-level window of theirs to close (WM_CLOSE), gives them `grace`
// to end (none when they have no window), then terminates the job and waits until none of them runs, for
// `grace` once more at most.
void EndJobProcesses(JobObject& job, std::chrono::milliseconds grace);

} // namespace tambrix::platform::windows
