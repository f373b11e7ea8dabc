#pragma once

#include "platform/linux/FileIdentity.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tambrix::platform::linuxos {

// One line of /proc/PID/maps that names a file.
struct MapsLine {
    std::uint64_t start = 0; // address range of the mapping
    std::uint64_t end = 0;
    bool executable = false;  // 'x' in the perms column
    std::uint64_t offset = 0; // where in the file the mapping begins
    std::uint64_t device = 0; // in the encoding of stat's st_dev (makedev of the hex major:minor)
    std::uint64_t inode = 0;
    std::string_view path; // as the line writes it (escapes kept), without a " (deleted)" suffix
    bool deleted = false;  // the line's path ended in " (deleted)"
};

// Parses one maps line (without its line feed): "start-end perms offset major:minor inode   path". The path
// starts after the blanks that follow the inode and runs to the end of the line, blanks included.
// nullopt for a malformed line and for every line that names no file: anonymous memory, kernel areas in
// brackets ([heap], [stack], [vdso], ...), inode 0, "anon_inode:" and other paths that do not start with
// '/', memfd files ("/memfd:"), System V shared memory ("/SYSV"), shared anonymous memory
// ("/dev/zero (deleted)").
std::optional<MapsLine> ParseMapsLine(std::string_view line);

// A maps path as the file system spells it: the kernel writes a line feed in a name as "\012".
std::string DecodeMapsPath(std::string_view path);

// A file that at least one process maps, identified by device and inode.
struct MappedFile {
    std::uint64_t device = 0; // st_dev encoding
    std::uint64_t inode = 0;
    std::string path; // the path of its first sighting, without " (deleted)"
    bool deleted = false;
    int processes = 0;       // how many processes map it (each process once)
    bool executable = false; // at least one process maps part of it executable
    std::string mapFile;     // for a deleted file: <procRoot>/PID/map_files/START-END of one of its mappings

    FileIdentity identity() const { return {device, inode}; }
};

// A process whose maps could be read. The executable's identity is the one its maps show for that file
// (on overlay or btrfs file systems stat() may report another device); zero when it has none or it could
// not be read (kernel threads are not listed at all).
struct ProcessInfo {
    int pid = 0;
    std::uint64_t exeDevice = 0;
    std::uint64_t exeInode = 0;
    std::string exePath;
    bool program = false; // one of the started program's own processes, or one image such a process ran

    FileIdentity exe() const { return {exeDevice, exeInode}; }
};

struct ProcScan {
    std::vector<MappedFile> files;      // in order of first sighting
    std::vector<ProcessInfo> processes; // by ascending pid
};

// What one process showed at one moment: its maps text and the identity and target of its exe link. Taken
// from a process that is about to end (see ExitWatch), so that its mappings can be counted after it is gone.
struct ProcessCapture {
    int pid = 0;
    std::string maps;
    std::optional<FileIdentity> exe; // what stat() of the exe link gives; nullopt when it failed
    std::string exeLink; // the link's target, as readlink() gives it; empty when it cannot be read
};

// Reads the process's maps and exe link under `procRoot` into `capture`; false when the maps cannot be read
// or are empty (the process is gone or a zombie).
bool CaptureProcess(const std::string& procRoot, int pid, ProcessCapture& capture);

// One look at a process as a scan takes it: its maps text and what its exe link shows. The maps and whatever
// `exeLink` refers to are the caller's and are read only while the look is added.
struct ProcessLook {
    int pid = 0;
    std::string_view maps;
    std::optional<FileIdentity> exe; // what stat() of the exe link gives; nullopt when it failed
    // The link's target as readlink() gives it (empty when it cannot be read), asked only when `exe` is not
    // among the files the maps show; without it (an empty function) the executable is found by `exe` alone.
    std::function<std::string()> exeLink;
};

// How a process is added to a scan: `program` marks it as one of the started program's own processes;
// `sameProcess` adds another look at the process added last (an image it ran before, or its maps at an
// earlier moment), so that its files still count that process once.
struct AddedAs {
    bool program = false;
    bool sameProcess = false;
};

// Adds processes, one at a time, to a scan: each file counts each process once, as ProcScanner::scan counts
// them. Started from an earlier scan, it adds to that scan's counts.
class ProcScanBuilder {
public:
    // `procRoot` names the map_files entries of deleted files.
    explicit ProcScanBuilder(std::string procRoot, ProcScan base = {});

    // Adds one process as `look` shows it.
    void add(const ProcessLook& look, AddedAs how = {});
    // Adds one process as it was captured.
    void add(const ProcessCapture& process, AddedAs how = {});

    // The scan, processes by ascending pid. The builder is empty afterwards.
    ProcScan finish();

private:
    // Counts the files that the look's maps show for the current process, adding those not seen before.
    void countFiles(const ProcessLook& look);
    // The file among the current process's that is its executable; null when there is none or it is unknown.
    const MappedFile* executableOf(const ProcessLook& look) const;

    std::string m_procRoot;
    ProcScan m_scan;
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> m_indexOf;
    std::vector<std::uint32_t> m_lastProcess; // per file: the ordinal of the last process counted for it
    std::vector<std::size_t> m_mine;          // files of the current process
    std::uint32_t m_ordinal = 0;
    bool m_sorted = true;
};

// One pass over every readable /proc/PID/maps under a root directory (the real /proc, or a fixture tree
// of PID folders with maps files and exe links). Each maps file is read once, whole. Processes that vanish
// or refuse reading while the scan runs, and those whose maps is empty (kernel threads, zombies), are
// left out; none of that is an error.
class ProcScanner {
public:
    // `onlyProcesses`: when not empty, a scan reads just these processes' maps instead of every one.
    explicit ProcScanner(std::string procRoot = "/proc", std::vector<int> onlyProcesses = {});

    const std::string& procRoot() const { return m_procRoot; }

    // Everything mapped now; empty when the root cannot be listed.
    ProcScan scan() const;

    // The pids of the live processes whose session is `session` (getsid()), by ascending pid. Cheap: no file
    // of the processes is read. When the pids handed out since the session's leader (up to the root's
    // sys/kernel/ns_last_pid) are few, only those are asked; otherwise the processes listed under the root
    // are, except the pids of `known` (ascending): the processes of a scan taken before the session was made
    // cannot have joined it. (A process made with a chosen pid, as checkpoint tools do, can be missed.)
    std::vector<int> sessionMembers(int session, const std::vector<ProcessInfo>& known = {}) const;

    // Adds the processes `pids` to `builder`, each read as scan() reads it and added `how`; those that cannot
    // be read are left out. Returns the pids that were added.
    std::vector<int> scanInto(ProcScanBuilder& builder, const std::vector<int>& pids, AddedAs how = {}) const;

private:
    std::string m_procRoot;
    std::vector<int> m_onlyProcesses; // sorted, each once
};

} // namespace tambrix::platform::linuxos
