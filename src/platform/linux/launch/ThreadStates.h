#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

// What a thread is blocked in, as far as the settle wait cares.
enum class ThreadWait {
    None,    // running, runnable, in disk wait, or in a tracing stop
    Input,   // waiting for input or an event: poll, select, epoll, a futex, a child, a signal, a read or
             // receive on a socket, pipe, terminal or event descriptor; a select or poll without descriptors
             // and without a timeout (a pause)
    Timed,   // asleep for a time it asked for: nanosleep, clock_nanosleep, a select or poll with a timeout
             // and no descriptors; it wakes by itself
    Other,   // asleep in anything else (a lock, a write that blocks, a timed sleep whose time cannot be read)
    Stopped, // stopped by job control (SIGSTOP, SIGTSTP, ...): it does nothing until continued
};

// One thread at one moment.
struct ThreadState {
    int tid = 0;
    ThreadWait wait = ThreadWait::None;
    long syscall = -1;         // the system call it is blocked in; -1 while it runs
    std::uint64_t runtime = 0; // processor time used so far, in nanoseconds (clock ticks where the kernel
                               // keeps no scheduler statistics)
    // For a Timed wait: the time asked for, counted from the start of the sleep; or, for a sleep until a
    // moment of a clock (`sleepFromLook`), the time that was left when the thread was read.
    std::int64_t sleepNanoseconds = 0;
    bool sleepFromLook = false;
    // Two looks at a thread are the same when it does the same thing; what is left of a sleep until a
    // moment shrinks from look to look and does not count.
    bool operator==(const ThreadState& other) const {
        return tid == other.tid && wait == other.wait && syscall == other.syscall && runtime == other.runtime;
    }
};

// Every thread of the process `pid` under `procRoot`, by ascending thread id, read from
// task/TID/stat, task/TID/schedstat and task/TID/syscall, and for a timed sleep the time it asked for from
// the process's memory (PID/mem). nullopt when the process cannot be read that
// closely (its threads or their system calls are not readable: another user's process, no ptrace access);
// an empty list when it has gone.
std::optional<std::vector<ThreadState>> ReadThreadStates(const std::string& procRoot, int pid);

} // namespace tambrix::platform::linuxos
