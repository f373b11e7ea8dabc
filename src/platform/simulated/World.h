#pragma once

#include "platform/IntlSection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::platform::simulated {

// A simulated Windows 3.1 machine, as a world file describes it. Texts are Windows-1252 bytes.
struct WorldModule {
    std::uint16_t handle = 0;
    std::string name;
    std::uint16_t usage = 0;
    std::string path;
    // When set, the module leaves memory (with its tasks) once this many dispatch rounds have passed
    // since the world was loaded: a running copy that the user closes while the check waits.
    std::optional<int> unloadAfterDispatches;
};

struct WorldTask {
    std::uint16_t module = 0;
    std::string name;
};

// The stamp of a file that gives none: 1 January 1980 at midnight, the first moment a DOS stamp can hold.
inline constexpr std::uint32_t kFirstDosStamp = 0x00210000;

struct WorldFile {
    std::string path;
    std::uint32_t size = 0;
    std::uint32_t stamp = kFirstDosStamp; // packed DOS date (high word) and time (low word)
    bool hidden = false;
    bool system = false;
    bool unreadable = false;
    std::vector<std::uint8_t> version; // 3.x layout; empty: no version resource
};

struct WorldUse {
    std::uint16_t handle = 0;
    std::uint16_t count = 0;
};

// What starting a program file does.
struct WorldProgram {
    std::string path;
    std::vector<WorldModule> load;
    std::vector<WorldUse> use;
    std::vector<WorldTask> tasks;
};

struct World {
    IntlSection intl;
    std::string currentDirectory = "C:\\";
    std::vector<char> drives; // upper-case letters
    std::vector<std::string> directories;
    std::vector<WorldModule> modules; // in walk order
    std::vector<WorldTask> tasks;     // in walk order
    std::vector<WorldFile> files;
    std::vector<WorldProgram> programs;
    std::optional<std::string> today; // "YYYY-MM-DD"; the real date when absent
};

} // namespace tambrix::platform::simulated
