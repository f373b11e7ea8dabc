/*
 * Builds the in-memory machine that tests hand to the simulated services. smallWorld() fills a
 * World with settings, loaded modules, running tasks, files and one startable program, using
 * stamp() for file times and versionData() for version blocks. Module handles tie modules, tasks
 * and a program's usage changes together, while paths tie modules and programs to their file
 * entries. The World is returned by value, so a test can alter its own without affecting others.
 */
#pragma once

#include "base/DosStamp.h"
#include "platform/kit/VersionBlock.h"
#include "platform/simulated/World.h"

#include <string>
#include <vector>

namespace tambrix::testing {

using platform::simulated::World;
using platform::simulated::WorldFile;
using platform::simulated::WorldModule;
using platform::simulated::WorldProgram;
using platform::simulated::WorldTask;

// Version data with one 040904E4 table holding the three values the survey reads.
inline std::vector<std::uint8_t> versionData(const std::string& fileVersion, const std::string& productName,
                                             const std::string& productVersion,
                                             const std::string& tableKey = "040904E4") {
    platform::kit::VersionStrings strings;
    strings.fixedFileInfo.assign(52, 0);
    strings.tableKey = tableKey;
    strings.values = {{"CompanyName", "Sample Systems Ltd"},
                      {"FileVersion", fileVersion},
                      {"ProductName", productName},
                      {"ProductVersion", productVersion}};
    return platform::kit::SerializeVersionBlock(platform::kit::MakeVersionInfo(strings));
}

// The date fills the high 16 bits and the time the low 16, with minutes from bit 5; tests that
// patch a stamp directly rely on this.
inline std::uint32_t stamp(int year, int month, int day, int hour, int minute, int second = 0) {
    return EncodeDosStamp({year, month, day}, {hour, minute, second});
}

// A small machine: drive C with C:\, C:\WINDOWS and C:\APPS, a German date format, KERNEL and GDI loaded,
// and PROGMAN running.
inline World smallWorld() {
    World world;
    // With these settings 1 March 1995, 10:20 is shown as "01.03.95" and "10:20".
    world.intl = {
        {"sShortDate", "dd.MM.yy"}, {"sDate", "."}, {"sTime", ":"}, {"iTime", "1"}, {"iTLZero", "1"}};
    world.currentDirectory = "C:\\WINDOWS";
    world.drives = {'A', 'C'};
    world.directories = {"C:\\", "C:\\WINDOWS", "C:\\APPS"};
    // Tests address GDI as modules[1], so keep the order.
    world.modules = {{0x0117, "KERNEL", 31, "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", {}},
                     {0x0237, "GDI", 20, "C:\\WINDOWS\\SYSTEM\\GDI.EXE", {}},
                     {0x0357, "PROGMAN", 1, "C:\\WINDOWS\\PROGMAN.EXE", {}}};
    // The handle must equal PROGMAN's module handle: that match marks the module as another
    // program's executable, which the survey leaves out.
    world.tasks = {{0x0357, "PROGMAN"}};
    // Order matters here too: a test removes EDIT.EXE as the fourth entry.
    world.files = {
        {"C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", 75490, stamp(1992, 3, 10, 3, 10), false, false, false,
         versionData("3.10", "Windows Operating System", "3.10")},
        {"C:\\WINDOWS\\SYSTEM\\GDI.EXE", 220800, stamp(1992, 3, 10, 3, 10), false, false, false,
         versionData("3.10", "Windows Operating System", "3.10")},
        {"C:\\WINDOWS\\PROGMAN.EXE", 115312, stamp(1992, 3, 10, 3, 10), false, false, false, {}},
        {"C:\\APPS\\EDIT.EXE", 40960, stamp(1995, 3, 1, 10, 20), false, false, false,
         versionData("1.2", "Sample Edit", "1.2.0")},
        {"C:\\APPS\\EDITSPL.DLL", 8192, stamp(1995, 3, 1, 10, 20), false, false, false,
         versionData("1.2", "Sample Edit", "1.2.0")},
    };
    WorldProgram edit;
    edit.path = "C:\\APPS\\EDIT.EXE";
    edit.load = {{0x0467, "EDIT", 1, "C:\\APPS\\EDIT.EXE", {}},
                 {0x0477, "EDITSPL", 1, "C:\\APPS\\EDITSPL.DLL", {}}};
    // Starting EDIT raises GDI's usage from 20 to 21, so the survey lists GDI although it was
    // already loaded.
    edit.use = {{0x0237, 1}};
    edit.tasks = {{0x0467, "EDIT"}};
    world.programs = {edit};
    return world;
}

} // namespace tambrix::testing
