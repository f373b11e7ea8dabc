/*
 * Decides by repeated looks when a started program has come to rest. Each look compares the
 * table's event value and the processor time of the running processes with those of the look
 * before, and a difference starts the quiet time anew. The end of the program is checked first,
 * then idle windows or, without windows, the quiet time. The limit comes last, so a program found
 * settled at the last look is not reported as out of time.
 */
#include "platform/windows/launch/SettleWait.h"

#include "platform/windows/launch/TopLevelWindows.h"

#include <algorithm>
#include <map>
#include <thread>

namespace tambrix::platform::windows {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLookInterval{10};

// The processor time that `process` has used so far, in 100 ns units; 0 when it cannot be read.
std::uint64_t processorTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    const auto value = [](const FILETIME& time) {
        // The high half goes above the low one: high 1 and low 5 make 4294967301.
        return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

} // namespace

SettledBy SettleProgram(const ProcessTable& table, const JobObject& job, const SettleRules& rules,
                        const std::function<void()>& dispatch) {
    const Clock::time_point deadline = Clock::now() + rules.limit;
    std::uint64_t lastEvents = table.events();
    std::map<std::uint32_t, std::uint64_t> lastTimes;
    Clock::time_point lastChange = Clock::now();
    bool idleBefore = false;
    for (;;) {
        if (dispatch)
            dispatch();
        const Clock::time_point now = Clock::now();
        const std::uint64_t events = table.events();
        // A process counts as running until its handle says it has ended: also one that is no longer
        // followed, whose end no debug event tells.
        std::vector<ProcessTable::Running> running = table.running();
        std::erase_if(running, [](const ProcessTable::Running& p) {
            return ::WaitForSingleObject(p.handle, 0) != WAIT_TIMEOUT;
        });
        // Keyed by process id, so a process that appears or goes also makes the maps differ and
        // counts as a change.
        std::map<std::uint32_t, std::uint64_t> times;
        for (const ProcessTable::Running& process : running)
            times[process.pid] = processorTime(process.handle);
        const bool eventCame = events != lastEvents;
        if (eventCame || times != lastTimes)
            lastChange = now;
        lastEvents = events;
        lastTimes = std::move(times);
        const bool quiet = now - lastChange >= rules.quietTime;

        const JobObject::Count count = job.count();
        // The job may count a process whose debug event has not been handled yet: with 3 in the
        // job and 2 seen, the wait goes on until the third is seen or the quiet time has passed.
        if (count.active == 0 && running.empty() && (table.seen() >= count.total || quiet))
            return SettledBy::Exit;

        std::vector<std::uint32_t> pids;
        for (const ProcessTable::Running& process : running)
            pids.push_back(process.pid);
        const std::vector<OwnedWindow> windows = TopLevelWindowsOf(pids);
        if (!windows.empty()) {
            const bool idle =
                std::all_of(running.begin(), running.end(), [&](const ProcessTable::Running& p) {
                    const bool hasWindow = std::any_of(windows.begin(), windows.end(),
                                                       [&](const OwnedWindow& w) { return w.pid == p.pid; });
                    // A process without a window does not hold up the others.
                    return !hasWindow || ::WaitForInputIdle(p.handle, 0) == 0;
                });
            // One idle look may fall into a short pause, so two in a row are needed, with no event
            // between them.
            if (idle && idleBefore && !eventCame)
                return SettledBy::Idle;
            idleBefore = idle;
        } else {
            idleBefore = false;
            if (quiet)
                return SettledBy::QuietTime;
        }
        if (now >= deadline)
            return SettledBy::Limit;
        // Sleeps no longer than the time left: with 4 ms to the deadline, 4 ms rather than 10.
        std::this_thread::sleep_for(std::min<Clock::duration>(kLookInterval, deadline - now));
    }
}

} // namespace tambrix::platform::windows
