#pragma once

#include "support/TempDirectory.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tambrix::testing {

// A /proc look-alike in a temporary directory: PID folders with maps files, exe links and map_files links
// into a folder of small files that the maps lines name with their real device and inode.
class FakeProcTree {
public:
    struct File {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    // The start of a 64-bit little-endian ELF file: all that a reader of the file type looks at.
    inline static const std::string ElfHeader = std::string(1, '\x7f') + "ELF\x02\x01\x01";

    FakeProcTree() { std::filesystem::create_directories(procRoot()); }

    std::string procRoot() const { return (m_root.path() / "proc").string(); }

    // A new file `name` in the folder of files, holding `bytes`.
    File addFile(const std::string& name, const std::string& bytes = ElfHeader) {
        File file;
        file.path = m_root.write("files/" + name, bytes);
        struct stat info {};
        ::stat(file.path.c_str(), &info);
        file.device = info.st_dev;
        file.inode = info.st_ino;
        return file;
    }

    // Writes (or rewrites) a process folder; `exe` empty leaves the exe link as it is, so a new process gets
    // none (as kernel threads have none).
    void setProcess(int pid, const std::string& maps, const std::string& exe = {}) {
        const std::string dir = processDirectory(pid);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/maps", std::ios::binary) << maps;
        if (!exe.empty()) {
            std::filesystem::remove(dir + "/exe");
            std::filesystem::create_symlink(exe, dir + "/exe");
        }
    }
    // The process's cmdline file (its arguments, each ended by a zero byte) and comm file (a name and a line
    // feed), as the kernel shows them.
    void setCommandLine(int pid, const std::string& bytes) {
        std::ofstream(processDirectory(pid) + "/cmdline", std::ios::binary) << bytes;
    }
    void setComm(int pid, const std::string& name) {
        std::ofstream(processDirectory(pid) + "/comm", std::ios::binary) << name << '\n';
    }
    void removeProcess(int pid) { std::filesystem::remove_all(processDirectory(pid)); }

    // A map_files link of the process for the mapping `range` ("start-end" in hex) to `target`.
    void addMapFile(int pid, const std::string& range, const std::string& target) {
        const std::string dir = processDirectory(pid) + "/map_files";
        std::filesystem::create_directories(dir);
        std::filesystem::create_symlink(target, dir + "/" + range);
    }

    // One maps line of a page at `start` mapped from the file `path` with that device and inode.
    static std::string line(std::uint64_t device, std::uint64_t inode, const std::string& path,
                            const char* perms = "r-xp", std::uint64_t start = 0x7f0000000000) {
        char head[128];
        std::snprintf(head, sizeof head, "%08llx-%08llx %s 00000000 %02x:%02x %llu",
                      static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + 0x1000),
                      perms, major(device), minor(device), static_cast<unsigned long long>(inode));
        return std::string(head) + "                          " + path + "\n";
    }
    static std::string line(const File& file, const char* perms = "r-xp",
                            std::uint64_t start = 0x7f0000000000) {
        return line(file.device, file.inode, file.path, perms, start);
    }

private:
    std::string processDirectory(int pid) const { return procRoot() + "/" + std::to_string(pid); }

    TempDirectory m_root;
};

} // namespace tambrix::testing
