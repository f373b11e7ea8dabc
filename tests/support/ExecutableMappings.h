/*
 * Reads the maps file of a process under /proc and keeps the paths of executable mappings whose
 * file starts with the ELF magic, each once.
 */
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace tambrix::testing {

inline bool isElfFile(const std::string& path) {
    // Zero-filled, so a file that cannot be opened or is too short compares unequal.
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, 4);
    return std::string(magic, 4) == "\x7f"
                                    "ELF";
}

// The ELF files that the process maps executable, as its maps file shows them.
inline std::set<std::string> executableMappings(int pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        std::string path;
        // Takes the rest of the line, since a path may hold spaces; an anonymous mapping leaves it
        // empty.
        std::getline(fields >> std::ws, path);
        if (perms.find('x') != std::string::npos && !path.empty() && path[0] == '/' && isElfFile(path))
            paths.insert(path);
    }
    return paths;
}

} // namespace tambrix::testing
