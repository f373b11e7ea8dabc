#include "platform/windows/launch/ProcessTable.h"

#include <algorithm>

namespace tambrix::platform::windows {

ProcessTable::Process* ProcessTable::find(std::uint32_t pid) {
    // A process id is used again once its process has gone, so the one that still runs is meant.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        if (it->pid == pid && !it->ended)
            return &*it;
    return nullptr;
}

void ProcessTable::started(std::uint32_t pid, UniqueHandle handle, std::string executable,
                           std::uintptr_t image) {
    const std::lock_guard lock(m_mutex);
    ++m_events;
    Process process;
    process.pid = pid;
    process.handle = std::move(handle);
    process.executable = executable;
    process.modules.push_back({image, std::move(executable)});
    m_processes.push_back(std::move(process));
}

void ProcessTable::loaded(std::uint32_t pid, std::uintptr_t base, std::string path) {
    const std::lock_guard lock(m_mutex);
    ++m_events;
    if (Process* process = find(pid))
        process->modules.push_back({base, std::move(path)});
}

void ProcessTable::unloaded(std::uint32_t pid, std::uintptr_t base) {
    const std::lock_guard lock(m_mutex);
    ++m_events;
    Process* process = find(pid);
    if (!process)
        return;
    auto& modules = process->modules;
    // The executable stays listed for as long as its process is listed.
    const auto module = std::find_if(modules.begin() + (modules.empty() ? 0 : 1), modules.end(),
                                     [base](const Module& m) { return m.base == base; });
    if (module != modules.end())
        modules.erase(module);
}

void ProcessTable::renamed(std::uint32_t pid,
                           const std::function<std::string(std::uintptr_t base)>& loaderPath) {
    const std::lock_guard lock(m_mutex);
    Process* process = find(pid);
    if (!process)
        return;
    for (Module& module : process->modules)
        if (std::string path = loaderPath(module.base); !path.empty())
            module.path = std::move(path);
    if (!process->modules.empty())
        process->executable = process->modules.front().path;
}

void ProcessTable::ended(std::uint32_t pid) {
    const std::lock_guard lock(m_mutex);
    ++m_events;
    if (Process* process = find(pid))
        process->ended = true;
}

void ProcessTable::touched() {
    const std::lock_guard lock(m_mutex);
    ++m_events;
}

std::vector<ProcessModules> ProcessTable::processes() const {
    const std::lock_guard lock(m_mutex);
    std::vector<ProcessModules> all;
    for (const Process& process : m_processes) {
        ProcessModules entry;
        entry.pid = process.pid;
        entry.executable = process.executable;
        for (const Module& module : process.modules)
            entry.modules.push_back(module.path);
        all.push_back(std::move(entry));
    }
    return all;
}

std::uint64_t ProcessTable::events() const {
    const std::lock_guard lock(m_mutex);
    return m_events;
}

std::size_t ProcessTable::seen() const {
    const std::lock_guard lock(m_mutex);
    return m_processes.size();
}

std::vector<ProcessTable::Running> ProcessTable::running() const {
    const std::lock_guard lock(m_mutex);
    std::vector<Running> all;
    for (const Process& process : m_processes)
        if (!process.ended)
            all.push_back({process.pid, process.handle.get()});
    return all;
}

} // namespace tambrix::platform::windows
