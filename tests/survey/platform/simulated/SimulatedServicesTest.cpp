/*
 * Checks path resolution and the simulated services, which work on a World held in memory. Tests
 * take the small world, sometimes adjust it, and hand it to SimulatedServices. From then on,
 * starting programs and dispatching messages change that world, and the tests read the effect
 * through the services or through world(). Modules can carry a countdown of dispatch rounds after
 * which they are gone, so the number and order of dispatchMessages calls decide what is still
 * loaded.
 */
#include "survey/platform/simulated/SimulatedServices.h"

#include "support/TestWorld.h"
#include "survey/RunTimeError.h"
#include "survey/platform/simulated/WindowsPath.h"

#include <gtest/gtest.h>

namespace tambrix::platform::simulated {
namespace {

TEST(WindowsPath, ResolvesAgainstTheCurrentDirectory) {
    // Relative paths start from C:\WINDOWS. In "..\APPS\.\EDIT.EXE" the ".." drops WINDOWS, APPS
    // is added and "." changes nothing, giving C:\APPS\EDIT.EXE. A trailing backslash goes, except
    // in the root "C:\".
    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"C:\\APPS\\EDIT.EXE", "C:\\APPS\\EDIT.EXE"},
        {"WRITE.EXE", "C:\\WINDOWS\\WRITE.EXE"},
        {"SYSTEM\\GDI.EXE", "C:\\WINDOWS\\SYSTEM\\GDI.EXE"},
        {"\\APPS\\EDIT.EXE", "C:\\APPS\\EDIT.EXE"},
        {"..\\APPS\\.\\EDIT.EXE", "C:\\APPS\\EDIT.EXE"},
        {"c:EDIT.EXE", "C:\\WINDOWS\\EDIT.EXE"}, // the current drive's directory
        {"A:EDIT.EXE", "A:\\EDIT.EXE"},           // another drive: its root
        {"C:\\APPS\\", "C:\\APPS"},
        {"C:\\", "C:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsPath::resolve(c.path, "C:\\WINDOWS"), c.resolved) << c.path;
}

TEST(SimulatedServices, FilesAndModulesMatchWithoutLetterCase) {
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    EXPECT_TRUE(services.fileExists("c:\\apps\\edit.exe"));
    EXPECT_TRUE(services.fileExists("PROGMAN.EXE")); // relative to C:\WINDOWS
    EXPECT_FALSE(services.fileExists("C:\\APPS"));   // a directory is no file
    EXPECT_FALSE(services.fileExists(""));
    EXPECT_EQ(services.moduleHandleOf("c:\\windows\\progman.exe"), 0x0357);
    // The file exists, as checked above, but is not loaded as a module, so its handle is 0.
    EXPECT_EQ(services.moduleHandleOf("C:\\APPS\\EDIT.EXE"), 0);
    EXPECT_THROW(services.openForReading("C:\\NONE.EXE"), InOutError);
    // Hiding affects only the existence check: the same file can still be opened.
    services.world().files[0].hidden = true;
    EXPECT_FALSE(services.fileExists("C:\\WINDOWS\\SYSTEM\\KRNL386.EXE"));
    EXPECT_EQ(services.openForReading("C:\\WINDOWS\\SYSTEM\\KRNL386.EXE")->length(), 75490);
}

TEST(SimulatedServices, StartingAProgramAppliesItsChanges) {
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    services.startProgram("c:\\apps\\edit.exe", ShowCommand::Normal);
    // The small world starts with three modules, and EDIT brings two more.
    EXPECT_EQ(services.world().modules.size(), 5u);
    EXPECT_EQ(services.moduleUsage(0x0237), 21);
    EXPECT_EQ(services.world().tasks.back().name, "EDIT");
    // ASSERT stops the test here, since the next line indexes the first launch.
    ASSERT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(services.launches()[0].show, ShowCommand::Normal);
    services.startProgram("C:\\APPS\\OTHER.EXE", ShowCommand::Minimized); // starts nothing visible
    EXPECT_EQ(services.world().modules.size(), 5u);
}

TEST(SimulatedServices, ModulesLeaveAfterTheirDispatchRounds) {
    testing::World world = testing::smallWorld();
    // The countdown is set before the services receive the world. Two rounds leave the module in
    // use, the third removes it and its task with it.
    world.modules[2].unloadAfterDispatches = 3;
    SimulatedServices services{world, "/nonexistent"};
    services.dispatchMessages();
    services.dispatchMessages();
    EXPECT_EQ(services.moduleUsage(0x0357), 1);
    services.dispatchMessages();
    EXPECT_EQ(services.moduleUsage(0x0357), 0);
    EXPECT_TRUE(services.world().tasks.empty());
}

TEST(SimulatedServices, AModuleLeavingDuringAWalkSkipsNoOther) {
    testing::World world = testing::smallWorld();
    // Once KERNEL is gone, GDI moves from index 0 + 1 to index 0. A walk that merely stepped on to
    // index 1 would then find PROGMAN and miss GDI.
    world.modules[0].unloadAfterDispatches = 1; // KERNEL leaves right after it is visited
    SimulatedServices services{world, "/nonexistent"};
    const auto walk = services.walkModules();
    std::vector<std::string> visited;
    ModuleEntry entry;
    while (walk->next(entry)) {
        visited.push_back(entry.name);
        services.dispatchMessages();
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"KERNEL", "GDI", "PROGMAN"}));
    EXPECT_EQ(services.world().modules.size(), 2u);
}

TEST(SimulatedServices, ZeroDispatchRoundsMeansGoneFromTheStart) {
    testing::World world = testing::smallWorld();
    world.modules[2].unloadAfterDispatches = 0;
    // Applies to a module that EDIT loads at its start: EDIT itself stays, with a usage of 1.
    world.programs[0].load[1].unloadAfterDispatches = 0;
    SimulatedServices services{world, "/nonexistent"};
    EXPECT_EQ(services.moduleUsage(0x0357), 0);
    EXPECT_TRUE(services.world().tasks.empty());
    services.startProgram("C:\\APPS\\EDIT.EXE", ShowCommand::Minimized);
    EXPECT_EQ(services.moduleUsage(0x0477), 0); // EDITSPL was gone at once
    EXPECT_EQ(services.moduleUsage(0x0467), 1);
}

TEST(SimulatedServices, DrivesAndDirectoriesChange) {
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    services.changeDirectory("C:\\APPS");
    EXPECT_EQ(services.currentDirectory(), "C:\\APPS");
    // A lower-case letter is accepted and reported back in upper case.
    services.selectDrive('a');
    EXPECT_EQ(services.currentDrive(), 'A');
    services.selectDrive('C');
    EXPECT_EQ(services.currentDirectory(), "C:\\APPS"); // each drive keeps its own directory
    // Selecting a drive that is not there raises no error; the current drive simply stays C.
    services.selectDrive('D');
    EXPECT_EQ(services.currentDrive(), 'C');
    // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
    // is thrown.
    try {
        services.changeDirectory("C:\\NOWHERE");
        ADD_FAILURE();
    } catch (const InOutError& error) {
        EXPECT_EQ(error.text(), "Ungültiger Dateiname");
    }
}

} // namespace
} // namespace tambrix::platform::simulated
