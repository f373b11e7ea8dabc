#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

// What a thread is blocked in, as far as the settle wait cares.
enum class ThreadWait {
    None,  // running, runnable, in disk wait, or in a tracing stop
    Input, // waiting for input or an event: poll, select, epoll, a futex, a child, a signal, a read or
           // receive on a socket, pipe, terminal or event descriptor; or stopped by job control
    Other, // asleep in anything else (nanosleep, a lock, a write that blocks ...)
};

// One thread at one moment.
struct ThreadState {
    int tid = 0;
    ThreadWait wait = ThreadWait::None;
    long syscall = -1;         // the system call it is blocked in; -1 while it runs
    std::uint64_t runtime = 0; // processor time used so far, in nanoseconds (clock ticks where the kernel
                               // keeps no scheduler statistics)
    bool operator==(const ThreadState&) const = default;
};

// Every thread of the process `pid` under `procRoot`, by ascending thread id, read from
// task/TID/stat, task/TID/schedstat and task/TID/syscall. nullopt when the process cannot be read that
// closely (its threads or their system calls are not readable: another user's process, no ptrace access);
// an empty list when it has gone.
std::optional<std::vector<ThreadState>> ReadThreadStates(const std::string& procRoot, int pid);

} // namespace tambrix::platform::linuxos
