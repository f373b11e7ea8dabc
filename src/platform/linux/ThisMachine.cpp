/*
 * Connects the platform-neutral entry points to the Linux back end. The factories and lookups
 * build or call what linuxos provides, with /proc as the process root where one is passed. The
 * survey first selects processes and then builds services restricted to them, while the address
 * space figure is worked out here from the process's own limit and status.
 */
#include "platform/ThisMachine.h"

#include "base/FileContent.h"

#include "platform/linux/AtomicProfileStore.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/launch/ProgramOnPath.h"
#include "platform/linux/proc/ReplacedFiles.h"
#include "platform/linux/proc/RunningProcesses.h"

#include <cstdlib>

#include <sys/resource.h>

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
    // When nothing matched, the list stays empty, which LinuxOptions takes as no restriction, so
    // an empty survey.processes does not mean that the services' walks are empty.
    for (const RunningProcess& process : survey.processes)
        options.processes.push_back(process.pid);
    survey.services = std::make_unique<linuxos::LinuxServices>(options);
    return survey;
}

std::vector<ReplacedFileUse> ProcessesOnReplacedFiles() {
    return linuxos::FindReplacedFileUses("/proc");
}

std::optional<std::string> ProgramOnPath(const std::string& name) {
    // The qualifier matters: without it the call would find this function itself and recurse.
    return linuxos::ProgramOnPath(name);
}

std::unique_ptr<ProfileStore> MakeProfileStore() {
    return std::make_unique<linuxos::AtomicProfileStore>();
}

std::optional<std::uint64_t> AddressSpaceLeft() {
    rlimit limit{};
    // No value means that there is no limit or that the figure cannot be told, whereas 0 means
    // that the limit is used up.
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    // VmSize: the address space mapped now, in kB.
    const FileContent status = ReadFileContent("/proc/self/status");
    if (!status)
        return std::nullopt;
    // The leading line end ties the match to the start of a line, and the 8 below is the length of
    // this search text. strtoull skips the blanks after it and stops before the unit: "VmSize:
    // 204800 kB" gives 204800 * 1024 = 209715200 bytes.
    const auto at = status->find("\nVmSize:");
    if (at == std::string::npos)
        return std::nullopt;
    const std::uint64_t used = std::strtoull(status->c_str() + at + 8, nullptr, 10) * 1024;
    // A limit lowered after memory was mapped can be below what is in use, and the unsigned
    // difference would then wrap to a huge number.
    return used < limit.rlim_cur ? limit.rlim_cur - used : 0;
}

MachineHelp MachineHelpTexts() {
    // The strings fill the members of MachineHelp by position, so their order matters. The
    // statuses named are 128 plus the signal number: 143 for SIGTERM (15), 129 for SIGHUP (1).
    return {
        "end the program's processes after the check (SIGTERM, SIGKILL 2 s later)",
        "A checked program runs in a session of its own, its standard streams on /dev/null. It is left\n"
        "running after the check, as the window leaves it, and its process id is named on standard "
        "error;\n"
        "--end ends it instead. SIGTERM and SIGHUP cancel a check as Ctrl+C does, and --end still ends\n"
        "the program (status 143, 129). A file that is no program image and has no \"#!\" line runs with\n"
        "/bin/sh, as a shell runs it. A bare PROGRAM name is looked up in the absolute folders of PATH\n"
        "only, never in the current folder (./PROGRAM checks the one here).\n"
        "Another user's link in a sticky folder such as /tmp is never followed to write a report, and\n"
        "a link that leads nowhere is refused. Caches are trusted, and caches and settings written,\n"
        "only in folders and files of your own (root's under sudo -E); anything else is named on\n"
        "standard error and left alone.\n",
        "--pid NAME stands for every process that can be read and whose executable's file name, whose\n"
        "argv[0]'s base name or whose comm name (when shorter than the 15 bytes the kernel keeps) is NAME.\n",
        "  tambrix --check python3 --format table -- -c 'import ssl'\n"
        "  tambrix --check /usr/bin/xclock --compare-with xclock-before-upgrade.tsv\n"};
}

} // namespace tambrix::platform
