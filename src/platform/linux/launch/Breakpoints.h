#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tambrix::platform::linuxos {

// True where the watch can set breakpoints in the programs it follows (x86-64): elsewhere it reads their maps
// at their execs and exits only.
bool BreakpointsSupported();

// What a breakpoint stops a process for.
enum class BreakpointRole {
    Rendezvous, // the dynamic loader's debugger hook, called before and after every load and unload
    Execve,     // the C library's execve(path, argv, envp), before the system call
    Execveat,   // the C library's execveat(dirfd, path, argv, envp, flags)
    Ptrace,     // the C library's ptrace(): the process is about to trace (or be traced by) another
};

struct Breakpoint {
    std::uint64_t address = 0;
    BreakpointRole role = BreakpointRole::Rendezvous;
    std::array<std::uint8_t, 16> code{}; // the original bytes from `address` on
};

// A process's memory as its tracer reads and writes it (/proc/PID/mem: a tracer may write a read-only
// code page, which then becomes a private copy of the process). Every call opens the file anew, so that
// a process that executed a new image is never reached through its old memory.
bool ReadTraceeMemory(const std::string& procRoot, int pid, std::uint64_t address, void* into,
                      std::size_t length);
bool WriteTraceeMemory(const std::string& procRoot, int pid, std::uint64_t address, const void* from,
                       std::size_t length);
// A zero-terminated string of at most `limit` bytes at `address`; nullopt when it cannot be read whole.
std::optional<std::string> ReadTraceeString(const std::string& procRoot, int pid, std::uint64_t address,
                                            std::size_t limit = 4096);

// The breakpoints of one address space: a process with its threads, and a vfork child until it executes
// or ends (a forked child gets a copy). Each is a one-byte trap instruction over the first byte of a
// function; a thread that reaches it stops with SIGTRAP one byte past it.
class BreakpointSet {
public:
    // Sets a breakpoint at `address` in the memory of `pid`. A Rendezvous, Execve or Execveat breakpoint is
    // set only where its first instruction is one that StepOver can carry out in the thread's place, so that
    // a thread goes on past it without the byte being put back (when another thread could pass unseen).
    // False when the memory cannot be read or written, the instruction is another, or one is set there.
    bool arm(const std::string& procRoot, int pid, std::uint64_t address, BreakpointRole role);
    // Puts every original byte back into the memory of `pid`; the breakpoints stay known (disarmed), so that
    // a thread that stopped at one just before is still recognised. rearm() sets them again.
    void disarm(const std::string& procRoot, int pid);
    // Puts every original byte back into the memory of `pid`, whatever the set's state: for a process made
    // by fork just before its parent's breakpoints were taken out, whose copy may still hold them.
    void restore(const std::string& procRoot, int pid) const;
    void rearm(const std::string& procRoot, int pid);
    bool armed() const { return m_armed && !m_points.empty(); }
    // The breakpoint whose trap ends at `address - 1`; null when none is known there.
    const Breakpoint* hitAt(std::uint64_t address) const;
    // Whether the C library's functions have been looked for in this space.
    bool libraryArmed = false;
    // Where the loader keeps the state that it calls its hook in (r_debug's r_state); 0 where unknown.
    std::uint64_t loaderState = 0;

private:
    std::map<std::uint64_t, Breakpoint> m_points;
    bool m_armed = true;
};

// The registers that StepOver changes, as the tracer reads them.
struct StepRegisters {
    std::uint64_t ip = 0;
    std::uint64_t sp = 0;
    std::uint64_t ax = 0;
    std::uint64_t cx = 0;
    std::uint64_t r10 = 0;
};

// Carries out the breakpoint's first instruction for the thread `pid` stopped at it (`registers.ip` one past
// the trap; a thread the caller traces) and leaves the registers where the thread goes on: a return (its
// address read from the thread's stack), an indirect-branch marker, a move of a constant into eax, a move
// from rcx to r10. False when that cannot be done (the stack cannot be read).
bool StepOver(const std::string& procRoot, int pid, const Breakpoint& point, StepRegisters& registers);

} // namespace tambrix::platform::linuxos
