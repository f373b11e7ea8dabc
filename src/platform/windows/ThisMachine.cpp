#include "platform/ThisMachine.h"

#include "platform/windows/ProcessScan.h"
#include "platform/windows/ProgramOnPath.h"
#include "platform/windows/RunningProcesses.h"
#include "platform/windows/WindowsProfileStore.h"
#include "platform/windows/WindowsServices.h"

namespace tambrix::platform {

std::unique_ptr<SystemServices> MakeMachineServices() {
    return std::make_unique<windows::WindowsServices>();
}

ProcessSurvey SurveyRunningProcesses(const std::vector<std::string>& wanted, const std::string&) {
    // The Windows back end keeps no caches.
    ProcessSurvey survey;
    survey.processes = windows::SelectProcesses(windows::ListProcesses(), wanted);
    windows::WindowsOptions options;
    for (const RunningProcess& process : survey.processes)
        options.processes.push_back(static_cast<std::uint32_t>(process.pid));
    survey.services = std::make_unique<windows::WindowsServices>(options);
    return survey;
}

// Windows does not let a file that a process has loaded be deleted, and the module list does not tell a
// loaded file that was renamed away from the one now at its path, so none is reported.
std::vector<ReplacedFileUse> ProcessesOnReplacedFiles() {
    return {};
}

std::optional<std::string> ProgramOnPath(const std::string& name) {
    return windows::ProgramOnPath(name);
}

std::unique_ptr<ProfileStore> MakeProfileStore() {
    return std::make_unique<windows::WindowsProfileStore>();
}

std::optional<std::uint64_t> AddressSpaceLeft() {
    return std::nullopt; // a Windows process has no limit of its own to ask for
}

} // namespace tambrix::platform
