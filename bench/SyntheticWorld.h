#pragma once

#include "platform/kit/VersionBlock.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A world file of any size for the benchmarks of the simulated machine: `modules` libraries and program
// executables, the first `tasks` of them running as tasks, every module's file with a size, a date and a
// version resource, and the program C:\APPS\PROG.EXE, whose start loads a tenth as many modules again and
// uses a tenth of the loaded ones once more. Handles are 16-bit, so in worlds of more than 65 535 modules
// they repeat, as the module table of a long-running machine would never let them; the walks do not care.
namespace tambrix::bench {

inline std::string SyntheticWorld(int modules, int tasks) {
    // One version resource in the 3.x layout (hex), the same for every file.
    platform::kit::VersionStrings strings;
    strings.fixedFileInfo.assign(52, 0);
    strings.values = {{"FileVersion", "3.10"}, {"ProductName", "Synthetic"}, {"ProductVersion", "3.10"}};
    std::string version;
    for (std::uint8_t byte : platform::kit::SerializeVersionBlock(platform::kit::MakeVersionInfo(strings))) {
        version += "0123456789abcdef"[byte >> 4];
        version += "0123456789abcdef"[byte & 15];
    }
    std::string text =
        R"({"currentDirectory":"C:\\WINDOWS","drives":["C"],"directories":["C:\\WINDOWS","C:\\APPS"],"modules":[)";
    char buffer[256];
    auto handle = [](int i) { return 1 + i % 65535; };
    for (int i = 0; i < modules; ++i) {
        const bool program = i < tasks;
        std::snprintf(buffer, sizeof buffer,
                      R"(%s{"handle":%d,"name":"M%06d","usage":%d,"path":"C:\\WINDOWS\\M%06d.%s"})",
                      i ? "," : "", handle(i), i, 1 + i % 3, i, program ? "EXE" : "DLL");
        text += buffer;
    }
    text += R"(],"tasks":[)";
    for (int i = 0; i < tasks; ++i) {
        std::snprintf(buffer, sizeof buffer, R"(%s{"module":%d,"name":"M%06d"})", i ? "," : "", handle(i), i);
        text += buffer;
    }
    text += R"(],"files":[{"path":"C:\\APPS\\PROG.EXE","size":4096,"stamp":406425600})";
    const int loaded = modules / 10;
    for (int i = 0; i < modules + loaded; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      R"(,{"path":"C:\\WINDOWS\\M%06d.%s","size":%d,"stamp":406425600,"version":")", i,
                      i < tasks ? "EXE" : "DLL", 1000 + i);
        text += buffer;
        text += version + "\"}";
    }
    text += R"(],"programs":[{"path":"C:\\APPS\\PROG.EXE","onStart":{"load":[)";
    for (int i = 0; i < loaded; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      R"(%s{"handle":%d,"name":"M%06d","usage":1,"path":"C:\\WINDOWS\\M%06d.DLL"})",
                      i ? "," : "", handle(modules + i), modules + i, modules + i);
        text += buffer;
    }
    text += R"(],"use":[)";
    for (int i = tasks, n = 0; i < modules && n < loaded; i += 10, ++n) {
        std::snprintf(buffer, sizeof buffer, R"(%s{"handle":%d})", n ? "," : "", handle(i));
        text += buffer;
    }
    text += "]}}]}";
    return text;
}

} // namespace tambrix::bench
