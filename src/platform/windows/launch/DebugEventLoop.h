#pragma once

#include "platform/windows/launch/ProcessTable.h"

#include <cstdint>
#include <set>

namespace tambrix::platform::windows {

// The debugger's side of a started program: takes its debug events one at a time, writes what they tell into
// a ProcessTable and lets the process go on. Every call must come from the thread that started the program
// with DEBUG_PROCESS: Windows ties the debugging to that thread.
class DebugEventLoop {
public:
    explicit DebugEventLoop(ProcessTable& table) : m_table(table) {}

    // Waits up to `timeoutMs` for the next debug event, records it and continues the process. False when
    // none came in that time.
    bool handleNext(unsigned long timeoutMs);

    // Stops following every process that still runs, so that each goes on as if it had never been followed
    // (and is not ended when this thread ends).
    void detachAll();

private:
    void onCreateProcess(const DEBUG_EVENT& event);
    void onLoadDll(const DEBUG_EVENT& event);
    unsigned long onException(const DEBUG_EVENT& event);

    ProcessTable& m_table;
    // The processes that are followed now, and those whose loader breakpoint has been passed.
    std::set<std::uint32_t> m_followed;
    std::set<std::uint32_t> m_pastLoaderBreakpoint;
};

} // namespace tambrix::platform::windows
