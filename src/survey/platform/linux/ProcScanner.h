#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::platform::linuxos {

// One line of /proc/PID/maps that names a file.
struct MapsLine {
    std::uint64_t start = 0; // address range of the mapping
    std::uint64_t end = 0;
    bool executable = false;  // 'x' in the perms column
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
};

// A process whose maps could be read. The executable's identity is the one its maps show for that file
// (on overlay or btrfs file systems stat() may report another device); zero when it has none or it could
// not be read (kernel threads are not listed at all).
struct ProcessInfo {
    int pid = 0;
    std::uint64_t exeDevice = 0;
    std::uint64_t exeInode = 0;
    std::string exePath;
};

struct ProcScan {
    std::vector<MappedFile> files;      // in order of first sighting
    std::vector<ProcessInfo> processes; // by ascending pid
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

    // True when some process's executable is the file with this identity (st_dev encoding). Cheap: one
    // stat per process and no maps file read, for asking whether a program runs before a whole scan.
    bool anyProcessRuns(std::uint64_t device, std::uint64_t inode) const;

private:
    std::string m_procRoot;
    std::vector<int> m_onlyProcesses; // sorted, each once
};

} // namespace tambrix::platform::linuxos
