#include "platform/ThisMachine.h"

#include "platform/linux/AtomicProfileStore.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/launch/ProgramOnPath.h"
#include "platform/linux/proc/RunningProcesses.h"

namespace tambrix::platform {

std::unique_ptr<SystemServices> MakeMachineServices() {
    return std::make_unique<linuxos::LinuxServices>();
}

ProcessSurvey SurveyRunningProcesses(const std::vector<std::string>& wanted,
                                     const std::string& cacheDirectory) {
    ProcessSurvey survey;
    survey.processes = linuxos::SelectProcesses("/proc", wanted);
    linuxos::LinuxOptions options;
    options.cacheDirectory = cacheDirectory;
    for (const RunningProcess& process : survey.processes)
        options.processes.push_back(process.pid);
    survey.services = std::make_unique<linuxos::LinuxServices>(options);
    return survey;
}

std::optional<std::string> ProgramOnPath(const std::string& name) {
    return linuxos::ProgramOnPath(name);
}

std::unique_ptr<ProfileStore> MakeProfileStore() {
    return std::make_unique<linuxos::AtomicProfileStore>();
}

MachineHelp MachineHelpTexts() {
    return {"end the program's processes after the check (SIGTERM, SIGKILL 2 s later)",
            "A checked program runs in a session of its own, its standard streams on /dev/null. It is left\n"
            "running after the check, as the window leaves it, and its process id is named on standard "
            "error;\n"
            "--end ends it instead. A bare PROGRAM name is looked up in the absolute folders of PATH only,\n"
            "never in the current folder (./PROGRAM checks the one here).\n"
            "Another user's link in a sticky folder such as /tmp is never followed to write a report, and\n"
            "a link that leads nowhere is refused. Caches are trusted, and caches and settings written,\n"
            "only in folders and files of your own (root's under sudo -E); anything else is named on\n"
            "standard error and left alone.\n",
            "  tambrix --check python3 --format table -- -c 'import ssl'\n"
            "  tambrix --check /usr/bin/xclock --compare-with xclock-before-upgrade.tsv\n"};
}

} // namespace tambrix::platform
