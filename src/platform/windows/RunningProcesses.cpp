/*
 * Turns "--pid" arguments into processes with their executables' paths. Each argument is tried as
 * an id first and as a program name otherwise, and what it finds goes into one list that is sorted
 * and cleared of duplicates at the end. An argument that yields no process throws, so the caller
 * gets either a result for all arguments or none.
 */
#include "platform/windows/RunningProcesses.h"

#include "platform/windows/PathKey.h"
#include "platform/windows/SystemMessage.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tambrix::platform::windows {

namespace {

// The whole text must be a number from 1 to 4294967295. "12a", "0" and "4294967296" give nullopt,
// and SelectProcesses then takes them for program names.
std::optional<std::uint32_t> pidOf(std::string_view text) {
    std::uint32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || pid == 0)
        return std::nullopt;
    return pid;
}

// Both spellings are tried, so "Notepad" and "notepad.exe" each match NOTEPAD.EXE.
bool namedAs(const std::string& exeFile, const std::string& name) {
    const std::string have = PathKey(exeFile);
    return have == PathKey(name) || have == PathKey(name + ".exe");
}

} // namespace

std::vector<RunningProcess> SelectProcesses(const std::vector<ProcessName>& listed,
                                            const std::vector<std::string>& wanted,
                                            const ModuleReader& readModules) {
    std::vector<std::pair<std::uint32_t, std::string>> found; // id and executable
    for (const std::string& given : wanted) {
        if (const auto pid = pidOf(given)) {
            // The list is checked before the modules are read, so an id that does not exist gets
            // its own message instead of a system error.
            const bool exists = std::any_of(listed.begin(), listed.end(),
                                            [&](const ProcessName& process) { return process.pid == *pid; });
            if (!exists)
                throw ProcessError("no process with id " + given);
            DWORD error = 0;
            const std::optional<ProcessModules> modules = readModules(*pid, &error);
            if (!modules)
                throw ProcessError("cannot read the modules of process " + given + ": " +
                                   SystemMessage(error));
            found.emplace_back(*pid, modules->executable);
            continue;
        }
        bool any = false;
        for (const ProcessName& process : listed) {
            if (!namedAs(process.exeFile, given))
                continue;
            // Another user's or a protected process, or one that ended meanwhile, is passed over.
            if (const std::optional<ProcessModules> modules = readModules(process.pid, nullptr)) {
                found.emplace_back(process.pid, modules->executable);
                any = true;
            }
        }
        if (!any)
            throw ProcessError("no process that can be read runs a program named " + given);
    }
    // Sorting by id puts repeats side by side, which std::unique needs. With "--pid 40 --pid
    // notepad.exe", where 40 runs Notepad, 40 is found twice and kept once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
    std::vector<RunningProcess> processes;
    for (const auto& [pid, executable] : found)
        processes.push_back({static_cast<int>(pid), executable});
    return processes;
}

} // namespace tambrix::platform::windows
