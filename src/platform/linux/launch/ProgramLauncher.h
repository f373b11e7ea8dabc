#pragma once

#include "platform/ProgramStartError.h"
#include "platform/SystemServices.h"
#include "platform/linux/launch/ExitWatch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

using platform::SettledBy;

struct LaunchOptions {
    // Where the program's threads cannot be read closely: how long its mappings must stay unchanged before
    // it counts as started.
    std::chrono::milliseconds settle{150};
    // A thread asleep in anything but a wait for input or an event (nanosleep, a lock) counts as waiting
    // once it has stayed so, using no processor time, this long.
    std::chrono::milliseconds sleepAllowance{500};
    // The longest wait for that, counted from the call.
    std::chrono::milliseconds limit{5000};
    // The longest wait for a Windows program, which wine first has to bring up (its server and services
    // start on the first use); its mappings count only once the program's own image is mapped.
    std::chrono::milliseconds windowsLimit{20000};
    // Where the program's /proc/PID/maps is read.
    std::string procRoot = "/proc";
    // Whether the program and its descendants are watched (what each mapped is learnt when it ends).
    bool traceExit = true;
    // The program's current directory; empty: ours.
    std::string workingDirectory;
    // The program's arguments after its path (argv[1] on), each passed as it is.
    std::vector<std::string> arguments;
    // How long the program's processes have after SIGTERM to end before SIGKILL ends them (see
    // EndProgramProcesses).
    std::chrono::milliseconds endGrace{2000};
};

// A program that LaunchProgram started.
struct StartedProgram {
    int pid = 0;
    // Follows the program to its exit and keeps its last mappings; null when it could not be traced (it
    // then runs all the same), or was not traced so that it keeps its privileges. Destroying it lets the
    // program go.
    std::unique_ptr<ExitWatch> exitWatch;
    // The program was to be watched but could not be traced.
    bool untraced = false;
    // How the wait ended.
    SettledBy settledBy = SettledBy::Exit;
    // What may leave the result incomplete, as far as the start and the wait know it (the watch adds its
    // own as the program goes on: ExitWatch::caveats()).
    std::vector<platform::StartCaveat> caveats;
};

// Starts the program file at `path` and waits until it has settled.
//
// The file is executed directly (no shell; argv[0] = `path`, then `options.arguments`); a relative `path` is
// taken from our current directory, whatever `options.workingDirectory` says. A Windows program (a PE or NE
// image) is given to `wine` instead when `wine` is on PATH (argv "wine", `path`, then the arguments). How it
// runs (its own session, the standard streams on /dev/null, never our child) is decision D21 of
// docs/decisions.md; no other descriptor of ours goes with it, and it gets default signal handling. With
// `options.traceExit` it is watched (ExitWatch) from just before its exec; a program that would gain
// privileges by its exec is not traced unless we run as root (D52), which is a caveat.
//
// Once the program has executed, the call waits until the program has settled (D42: how the threads'
// states are read, the 10 ms looks, `options.sleepAllowance` for other sleeps, see ThreadStates.h), until
// its processes have all ended, or until `options.limit` has passed, whichever comes first; each thing that
// may leave the result incomplete is a caveat (D43). Where the threads cannot be read, it has settled once
// the maps of its processes have not changed for `options.settle`. Meanwhile it calls `dispatch` every few
// milliseconds (and sleeps in between). For a Windows program the settle time starts only once wine has
// mapped the program's image, or the built-in image that wine runs in its place (D26), within
// `options.windowsLimit`.
//
// Throws ProgramStartError when nothing started: the system's error text when the file cannot be executed
// (with the missing interpreter named when that is what the system reports as missing), or when no thread
// can be made to watch it (the program is then ended before its exec); NoWine for a Windows program without
// wine on PATH.
StartedProgram LaunchProgram(const std::string& path, const LaunchOptions& options,
                             const std::function<void()>& dispatch);

// The first executable regular file called `name` in the directories of PATH (the C library's default
// path when PATH is not set); empty when there is none. An empty PATH entry stands for the current directory.
std::string FindOnPath(const std::string& name);

} // namespace tambrix::platform::linuxos
