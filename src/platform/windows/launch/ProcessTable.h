#pragma once

#include "platform/windows/ProcessModules.h"
#include "platform/windows/UniqueHandle.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// What the debug events told of a started program's processes: each one seen, in the order they started,
// with its executable and the modules it has loaded (or had at its end). The debug thread writes it, other
// threads read it; every member is safe to call from any thread.
class ProcessTable {
public:
    // A process began: `handle` is ours (it stays open for the table's life), `image` is where its
    // executable is mapped, `executable` its file's full path.
    void started(std::uint32_t pid, UniqueHandle handle, std::string executable, std::uintptr_t image);
    // The process loaded the module at `path` at `base`.
    void loaded(std::uint32_t pid, std::uintptr_t base, std::string path);
    // The process unloaded the module at `base`.
    void unloaded(std::uint32_t pid, std::uintptr_t base);
    // Names the process's modules (its executable among them) as `loaderPath` gives the path for each base
    // address, where it gives one; the others keep theirs.
    void renamed(std::uint32_t pid, const std::function<std::string(std::uintptr_t base)>& loaderPath);
    // The process ended; it keeps the modules it had.
    void ended(std::uint32_t pid);
    // Some debug event came (a thread began or ended, an exception, ...); every change above counts too.
    void touched();

    // Each process seen, its modules the executable's first.
    std::vector<ProcessModules> processes() const;
    // How many debug events came so far.
    std::uint64_t events() const;
    // How many processes were seen.
    std::size_t seen() const;

    // A process that has not ended, with a handle of ours to it that stays valid for the table's life.
    struct Running {
        std::uint32_t pid = 0;
        HANDLE handle = nullptr;
    };
    std::vector<Running> running() const;

private:
    struct Module {
        std::uintptr_t base = 0;
        std::string path;
    };
    struct Process {
        std::uint32_t pid = 0;
        UniqueHandle handle;
        std::string executable;
        std::vector<Module> modules;
        bool ended = false;
    };
    Process* find(std::uint32_t pid);

    mutable std::mutex m_mutex;
    std::vector<Process> m_processes;
    std::uint64_t m_events = 0;
};

} // namespace tambrix::platform::windows
