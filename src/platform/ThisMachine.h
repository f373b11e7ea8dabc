#pragma once

#include "platform/ProfileStore.h"
#include "platform/RunningProcess.h"
#include "platform/SystemServices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The services of the machine that the program runs on, whichever back end the build has for it (this
// machine's processes and files, as opposed to a simulated one). Each back end library defines these.
namespace tambrix::platform {

// The back end of this machine, for checks.
std::unique_ptr<SystemServices> MakeMachineServices();

// Running processes to survey, and a back end whose module walk covers only them and whose task walk is
// empty, so that every module they load, their executables included, is a candidate.
struct ProcessSurvey {
    std::vector<RunningProcess> processes; // each once, by ascending id
    std::unique_ptr<SystemServices> services;
};

// The processes that a list of "--pid" arguments names: a decimal number is that process, any other text
// every process whose executable's file name is that text. `cacheDirectory` is where the back end keeps its
// caches (empty: its default). Throws ProcessError for a process id that does not exist or cannot be read,
// and for a name that no readable process runs.
ProcessSurvey SurveyRunningProcesses(const std::vector<std::string>& wanted,
                                     const std::string& cacheDirectory);

// A running process that still maps a file that has been deleted or replaced since it was mapped (a
// library upgraded under it): the process, its program's path (empty where it cannot be read), the file's
// path, and when the file went, in seconds since 1970 (UTC), where that can be known.
struct ReplacedFileUse {
    int pid = 0;
    std::string program;
    std::string file;
    std::optional<std::int64_t> goneSince;
};

// Every running process that maps a deleted or replaced file as code, one entry per process and file, by
// ascending pid; none where the machine cannot tell (or its loaded files cannot be replaced).
std::vector<ReplacedFileUse> ProcessesOnReplacedFiles();

// The program that this machine's shell would run for `name`. On Linux a bare name (no slash) is looked up
// in the folders of PATH only, never in the current folder, and nullopt is given when none has it; Windows
// keeps its own search order and gives the name unchanged when none is found, so that the check reports it
// as missing.
std::optional<std::string> ProgramOnPath(const std::string& name);

// The store of the settings files on this machine's disk, replacing a file whole at every write.
std::unique_ptr<ProfileStore> MakeProfileStore();

// How many more bytes of address space this process may take before its limit (RLIMIT_AS, `ulimit -v`);
// nullopt where there is no such limit or it cannot be read. A library that cannot live through an
// allocation that fails (Qt's PDF engine) is asked to start only with enough of it left.
std::optional<std::uint64_t> AddressSpaceLeft();

// What the command's help says of checks on this machine, in its own words.
struct MachineHelp {
    std::string endOption;      // what --end does, after "--end  "
    std::string startedProgram; // how a checked program runs and is left, one or more whole lines
    std::string processNames;   // which processes a NAME of --pid stands for, one or more whole lines
    std::string examples;       // example commands, each line indented by two blanks
};
MachineHelp MachineHelpTexts();

} // namespace tambrix::platform
