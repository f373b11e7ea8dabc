#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace tambrix::platform::linuxos {

struct LaunchOptions {
    // How long the program's mappings must stay unchanged before it counts as started.
    std::chrono::milliseconds settle{150};
    // The longest wait for that, counted from the call.
    std::chrono::milliseconds limit{5000};
    // The longest wait for a Windows program, which wine first has to bring up (its server and services
    // start on the first use); its mappings count only once the program's own image is mapped.
    std::chrono::milliseconds windowsLimit{20000};
    // Where the program's /proc/PID/maps is read.
    std::string procRoot = "/proc";
};

// Starts the program file at `path` and waits until it has settled.
//
// The file is executed directly (no shell, no arguments, argv[0] = `path`); a Windows program (a PE or NE
// image) is given to `wine` instead when `wine` is on PATH, and is not started otherwise. The program runs in
// a session of its own, with standard input and standard output on /dev/null (so nothing of it mixes into
// what this process prints), standard error shared, no other descriptor of ours and default signal
// handling. It is not our child (a short-lived intermediate process forks it and is reaped at once), so it
// never stays behind as our zombie.
//
// Once the program has executed, the call waits until its /proc/PID/maps has not changed for
// `options.settle`, until the program has ended, or until `options.limit` has passed, whichever comes first;
// meanwhile it calls `dispatch` every few milliseconds (and sleeps in between). For a Windows program the
// settle time starts only once wine has mapped the program's image, within `options.windowsLimit`.
//
// Returns the pid of the program, or 0 when nothing started (the file cannot be executed or is missing,
// a Windows program without wine, no process could be made). Reports nothing.
int LaunchProgram(const std::string& path, const LaunchOptions& options,
                  const std::function<void()>& dispatch);

// The first executable regular file called `name` in the directories of PATH (the C library's default
// path when PATH is not set); empty when there is none. An empty PATH entry stands for the current directory.
std::string FindOnPath(const std::string& name);

} // namespace tambrix::platform::linuxos
