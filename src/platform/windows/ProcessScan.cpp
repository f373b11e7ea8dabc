/*
 * Reads the process list and the loaded modules of processes from Toolhelp snapshots.
 * ScanProcesses takes the ids from ListProcesses and passes each to ReadProcessModules, which gets
 * its snapshot through the retrying moduleSnapshot. The list and the module snapshots are taken at
 * different moments, so a process may end in between; the scan then leaves it out.
 */
#include "platform/windows/ProcessScan.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

namespace tambrix::platform::windows {

namespace {

// A module snapshot of a process that is starting or changing its modules may fail with ERROR_BAD_LENGTH;
// it is tried again a few times.
constexpr int kSnapshotTries = 5;

UniqueHandle moduleSnapshot(std::uint32_t pid) {
    for (int attempt = 0; attempt < kSnapshotTries; ++attempt) {
        // The second flag adds the 32-bit modules of a 32-bit process when this program is a
        // 64-bit one.
        UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid));
        // Only ERROR_BAD_LENGTH is worth another try; any other failure goes back at once, with
        // the last error there for the caller to read.
        if (snapshot.valid() || ::GetLastError() != ERROR_BAD_LENGTH)
            return snapshot;
    }
    return {};
}

} // namespace

std::vector<ProcessName> ListProcesses() {
    std::vector<ProcessName> processes;
    const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return processes;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails when dwSize is not set beforehand; the same holds for Module32FirstW
    // below.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID != 0)
            processes.push_back({entry.th32ProcessID, Narrow(entry.szExeFile)});
    std::sort(processes.begin(), processes.end(),
              [](const ProcessName& a, const ProcessName& b) { return a.pid < b.pid; });
    return processes;
}

std::optional<ProcessModules> ReadProcessModules(std::uint32_t pid, DWORD* error) {
    const UniqueHandle snapshot = moduleSnapshot(pid);
    if (!snapshot.valid()) {
        if (error)
            *error = ::GetLastError();
        return std::nullopt;
    }
    ProcessModules process;
    process.pid = pid;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Module32FirstW(snapshot.get(), &entry); more;
         more = ::Module32NextW(snapshot.get(), &entry))
        process.modules.push_back(Narrow(entry.szExePath));
    if (process.modules.empty()) {
        if (error)
            *error = ::GetLastError();
        return std::nullopt;
    }
    // The first module in the snapshot is the executable itself, so no separate query for its path
    // is needed.
    process.executable = process.modules.front();
    return process;
}

std::vector<ProcessModules> ScanProcesses(const std::vector<std::uint32_t>& only) {
    std::vector<ProcessModules> scan;
    for (const ProcessName& listed : ListProcesses()) {
        // An id in `only` that is not in the process list adds nothing and raises no error.
        if (!only.empty() && std::find(only.begin(), only.end(), listed.pid) == only.end())
            continue;
        if (std::optional<ProcessModules> process = ReadProcessModules(listed.pid))
            scan.push_back(std::move(*process));
    }
    return scan;
}

} // namespace tambrix::platform::windows
