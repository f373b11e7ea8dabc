#pragma once

#include "platform/SystemServices.h"
#include "platform/windows/ProcessModules.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// How long a started program may take to settle, and the rules of the wait.
struct RunOptions {
    // The wait ends here, settled or not (SettledBy::Limit).
    std::chrono::milliseconds settleLimit{5000};
    // A program whose processes have no window to wait for is settled once none of them has loaded or
    // unloaded a module, started or ended, or used processor time for this long.
    std::chrono::milliseconds quietTime{150};
    // How long end() gives the processes after asking them to close, before it forces them.
    std::chrono::milliseconds endGrace{2000};
};

// One started program and every process it starts, from its start until the object is destroyed.
//
// The program runs in a job object of its own, so that its descendants are known to be its own, and is
// followed as a debugger follows it, so that every module that any of its processes loads is seen, also in
// a process that ends at once. The object's own thread runs the start and the debug events.
class ProgramRun {
public:
    // Starts the program file `path` (UTF-8) with `arguments` after it (quoted as the C run-time library
    // parses a command line), in `directory` (empty: ours), its window shown as `show` says. Returns once
    // its first process exists. Throws ProgramStartError::system() with the system's message
    // (FormatMessageW) when it cannot be started; nothing runs then.
    ProgramRun(const std::string& path, const std::vector<std::string>& arguments,
               const std::string& directory, ShowCommand show, RunOptions options = {});
    // Lets the processes go as they are: they go on running, no longer followed (see release()).
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The first process's id.
    std::uint32_t pid() const;

    // Waits until the program has settled: it waits for input (WaitForInputIdle) where it has a window,
    // otherwise the quiet rule of RunOptions holds; or all of its processes have ended; or the limit ran
    // out. `dispatch` is called at least every 50 ms meanwhile. Says which ended the wait.
    SettledBy settle(const std::function<void()>& dispatch);

    // Every process of the program seen so far, each once, in the order they started: a running one with
    // the modules it has loaded now, one that ended with those it had at its end. Modules are listed as
    // their files' full paths, the executable's first.
    std::vector<ProcessModules> processes() const;

    // True while the first process runs.
    bool running() const;

    // Stops following the processes: they go on running as if never followed, and processes() stays as
    // it was. Nothing when already released.
    void release();

    // Ends every process of the program that still runs: asks their windows to close, then after
    // RunOptions::endGrace terminates the job. Returns once they have ended.
    void end();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tambrix::platform::windows
