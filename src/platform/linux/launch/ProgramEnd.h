#pragma once

#include "platform/linux/proc/ProcScanner.h"

#include <chrono>
#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

// True while the process `pid` under `procRoot` exists and has not ended (a zombie has ended).
bool ProcessRuns(const std::string& procRoot, int pid);

// Ends the processes of a started program: those of the session that `session` leads (the started process
// leads its session and its process group) and `others`, processes it made that may have left the session.
// Each one that runs gets SIGTERM, and SIGCONT so that a stopped one can act on it; the call then waits until
// none of them runs, looking again for processes that joined the session meanwhile. Those still running after
// `grace` get SIGKILL and are waited for up to `grace` once more. A process that cannot be signalled (another
// user's) is left as it is; the caller tells by ProcessRuns().
void EndProgramProcesses(const ProcScanner& scanner, int session, const std::vector<int>& others,
                         std::chrono::milliseconds grace);

} // namespace tambrix::platform::linuxos
