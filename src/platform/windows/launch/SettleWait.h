#pragma once

#include "platform/SystemServices.h"
#include "platform/windows/launch/JobObject.h"
#include "platform/windows/launch/ProcessTable.h"

#include <chrono>
#include <functional>

namespace tambrix::platform::windows {

struct SettleRules {
    std::chrono::milliseconds limit{5000};
    std::chrono::milliseconds quietTime{150};
};

// Waits until a started program has settled, looking every few milliseconds at its processes (`table`,
// `job`) and calling `dispatch` (when set) before each look.
//
// - Exit: no process of the job runs any more and every process the debug events named has ended, with
//   every process that was in the job among them (or, for one the events never named, once nothing came
//   for the quiet time).
// - Idle: some of its processes have a top-level window, each of those waits for input (WaitForInputIdle
//   answers at once), and no debug event came between two such looks. A console program, or one without a
//   message queue, is not asked: WaitForInputIdle answers at once for those whatever they do.
// - QuietTime: none of its processes has a window, and for `quietTime` no debug event came (no module
//   loaded or unloaded, no thread or process begun or ended) and none of them used processor time.
// - Limit: `limit` passed first.
SettledBy SettleProgram(const ProcessTable& table, const JobObject& job, const SettleRules& rules,
                        const std::function<void()>& dispatch);

} // namespace tambrix::platform::windows
