/*
 * Checks the simulated machine behind SimulatedServices: a World describes its modules, tasks,
 * files, drives and programs, and the services answer from it and change it. Program starts and
 * dispatch rounds make modules and their tasks come and go, and the current directory decides what
 * relative paths mean. Unload counts are set before the services are built, while later changes go
 * through services.world(). Several tests compare a fast lookup with the plain meaning of the
 * tables after such changes.
 */
#include "platform/simulated/SimulatedServices.h"

#include "base/RunTimeError.h"
#include "platform/simulated/WindowsPath.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>

namespace tambrix::platform::simulated {
namespace {

// Pure path arithmetic, without a World. For "..\APPS\.\EDIT.EXE" the ".." takes WINDOWS off
// C:\WINDOWS, APPS is added, "." adds nothing, and the result is C:\APPS\EDIT.EXE. A closing
// backslash is dropped except after a drive's root, where it is part of the path.
TEST(WindowsPath, ResolvesAgainstTheCurrentDirectory) {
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
        {"A:EDIT.EXE", "A:\\EDIT.EXE"},          // another drive: its root
        {"C:\\APPS\\", "C:\\APPS"},
        {"C:\\", "C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WindowsPath::resolve(c.path, "C:\\WINDOWS"), c.resolved);
    }
}

TEST(SimulatedServices, FilesAndModulesMatchWithoutLetterCase) {
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    EXPECT_TRUE(services.fileExists("c:\\apps\\edit.exe"));
    EXPECT_TRUE(services.fileExists("PROGMAN.EXE")); // relative to C:\WINDOWS
    EXPECT_FALSE(services.fileExists("C:\\APPS"));   // a directory is no file
    EXPECT_FALSE(services.fileExists(""));
    EXPECT_EQ(services.moduleHandleOf("c:\\windows\\progman.exe"), 0x0357);
    // EDIT.EXE exists as a file but is not loaded, so its handle is 0.
    EXPECT_EQ(services.moduleHandleOf("C:\\APPS\\EDIT.EXE"), 0);
    EXPECT_THROW(services.openForReading("C:\\NONE.EXE"), InOutError);
    services.world().files[0].hidden = true;
    // Hiding a file affects the existence check alone: opening it still works and gives its full
    // length.
    EXPECT_FALSE(services.fileExists("C:\\WINDOWS\\SYSTEM\\KRNL386.EXE"));
    EXPECT_EQ(services.openForReading("C:\\WINDOWS\\SYSTEM\\KRNL386.EXE")->length(), 75490);
}

TEST(SimulatedServices, StartingAProgramAppliesItsChanges) {
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    services.startProgram({"c:\\apps\\edit.exe", ShowCommand::Normal, {}});
    // The small world has three modules and the start loads two more.
    EXPECT_EQ(services.world().modules.size(), 5u);
    EXPECT_EQ(services.moduleUsage(0x0237), 21);
    EXPECT_EQ(services.world().tasks.back().name, "EDIT");
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(services.launches()[0].show, ShowCommand::Normal);
    services.startProgram({"C:\\APPS\\OTHER.EXE", ShowCommand::Minimized, {}}); // starts nothing visible
    EXPECT_EQ(services.world().modules.size(), 5u);
}

TEST(SimulatedServices, ModulesLeaveAfterTheirDispatchRounds) {
    testing::World world = testing::smallWorld();
    // Entry 2 is PROGMAN, handle 0x0357. It stays through two rounds and leaves in the third, and
    // the task table is empty after that because a module takes its tasks with it.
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
    world.modules[0].unloadAfterDispatches = 1; // KERNEL leaves right after it is visited
    SimulatedServices services{world, "/nonexistent"};
    const auto walk = services.walkModules();
    std::vector<std::string> visited;
    ModuleEntry entry;
    while (walk->next(entry)) {
        visited.push_back(entry.name);
        // Dispatching inside the loop removes KERNEL while the walk stands on it. A walk that only
        // counted positions would go from 0 to 1 and find PROGMAN there, since GDI has moved down
        // to 0.
        services.dispatchMessages();
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"KERNEL", "GDI", "PROGMAN"}));
    EXPECT_EQ(services.world().modules.size(), 2u);
}

TEST(SimulatedServices, ZeroDispatchRoundsMeansGoneFromTheStart) {
    testing::World world = testing::smallWorld();
    // Zero is not the same as no count: a module without a count stays, one with zero is gone
    // before the first dispatch. The next line does the same for a module that a program loads.
    world.modules[2].unloadAfterDispatches = 0;
    world.programs[0].load[1].unloadAfterDispatches = 0;
    SimulatedServices services{world, "/nonexistent"};
    EXPECT_EQ(services.moduleUsage(0x0357), 0);
    EXPECT_TRUE(services.world().tasks.empty());
    services.startProgram({"C:\\APPS\\EDIT.EXE", ShowCommand::Minimized, {}});
    EXPECT_EQ(services.moduleUsage(0x0477), 0); // EDITSPL was gone at once
    // The other module loaded by the same start is not affected.
    EXPECT_EQ(services.moduleUsage(0x0467), 1);
}

TEST(SimulatedServices, DrivesAndDirectoriesChange) {
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    services.changeDirectory("C:\\APPS");
    EXPECT_EQ(services.currentDirectory(), "C:\\APPS");
    services.selectDrive('a');
    EXPECT_EQ(services.currentDrive(), 'A');
    services.selectDrive('C');
    EXPECT_EQ(services.currentDirectory(), "C:\\APPS"); // each drive keeps its own directory
    // The world has no drive D. Selecting it raises no error and leaves the current drive as it
    // was, whereas changing to an unknown directory throws.
    services.selectDrive('D');
    EXPECT_EQ(services.currentDrive(), 'C');
    try {
        services.changeDirectory("C:\\NOWHERE");
        ADD_FAILURE();
    } catch (const InOutError& error) {
        EXPECT_EQ(error.text(), "Ungültiger Dateiname");
    }
}

// The back end answers the tasks of a module handle from an index; it must give what a walk of the task
// table gives at that moment, also after starts, unloads and changes made through the test knobs.
TEST(SimulatedServices, TasksOfAModuleAreWhatATaskWalkFindsNow) {
    World world;
    // The last value is the number of dispatch rounds before the module leaves: OTHER goes in
    // round 1 and GONE in round 3, while LIB has none and stays. NEW, loaded later with 2, goes in
    // round 2, so the five rounds below pass every departure and two rounds without one.
    world.modules = {{5, "OTHER", 1, "C:\\OTHER.EXE", 1},
                     {6, "LIB", 1, "C:\\LIB.DLL", {}},
                     {7, "GONE", 1, "C:\\GONE.EXE", 3}};
    // The two tasks of module 5 stand on either side of another module's task, so the index must
    // gather them and keep the table's order.
    world.tasks = {{5, "OTHER"}, {7, "GONE"}, {5, "SECOND"}};
    world.programs = {{"C:\\NEW.EXE", {{8, "NEW", 1, "C:\\NEW.EXE", 2}}, {}, {{8, "NEW"}, {6, "LIB"}}}};
    SimulatedServices services(std::move(world), "/nonexistent");
    auto expectSameAsWalk = [&](const char* when) {
        // No module has handle 9; both ways must find nothing for it.
        for (const std::uint16_t handle : std::initializer_list<std::uint16_t>{5, 6, 7, 8, 9}) {
            const auto indexed = services.tasksOfModule(handle);
            // The qualified name calls the base class's version, not the override, and so gives
            // the walk to compare with.
            const auto walked = services.SystemServices::tasksOfModule(handle);
            // The sizes must agree before the loop reads both lists by the same position.
            ASSERT_EQ(indexed.size(), walked.size()) << when << ", handle " << handle;
            for (std::size_t i = 0; i < walked.size(); ++i) {
                EXPECT_EQ(indexed[i].module, walked[i].module) << when;
                EXPECT_EQ(indexed[i].moduleName, walked[i].moduleName) << when;
            }
        }
    };
    expectSameAsWalk("at the start");
    EXPECT_EQ(services.tasksOfModule(5).size(), 2u);
    services.startProgram({"new.exe", ShowCommand::Normal, {}});
    expectSameAsWalk("after a start");
    for (int round = 1; round <= 5; ++round) {
        services.dispatchMessages();
        expectSameAsWalk("after a dispatch");
    }
    EXPECT_TRUE(services.tasksOfModule(5).empty()); // OTHER left after one round, its tasks with it
    // This goes straight into the table, past startProgram and dispatchMessages, so an index
    // renewed only by those two would miss the task.
    services.world().tasks.push_back({6, "ADDED"});
    expectSameAsWalk("after a change through the knob");
}

// Files are found through an index by resolved path; relative stored paths follow the current directory,
// and of two entries for one path the first counts.
TEST(SimulatedServices, FileIndexFollowsTheCurrentDirectoryAndKeepsTheFirstEntry) {
    World world;
    world.drives = {'C'};
    world.directories = {"C:\\APPS"};
    world.files = {{"HERE.DLL", 1, 0, false, false, false, {}},
                   {"C:\\A.DLL", 2, 0, false, false, false, {}},
                   {"c:\\a.dll", 3, 0, false, false, false, {}}};
    SimulatedServices services(std::move(world), "/nonexistent");
    // Length 2 belongs to the first entry; the second, which differs only in letter case, has 3.
    EXPECT_EQ(services.openForReading("C:\\A.DLL")->length(), 2);
    EXPECT_TRUE(services.fileExists("C:\\HERE.DLL"));
    services.changeDirectory("C:\\APPS");
    // HERE.DLL is stored without a folder, so the same entry now means C:\APPS\HERE.DLL and the
    // old path must no longer find it.
    EXPECT_FALSE(services.fileExists("C:\\HERE.DLL"));
    EXPECT_TRUE(services.fileExists("C:\\APPS\\HERE.DLL"));
    // Hiding the first entry must not bring up the second, which is not hidden: the first still
    // decides for that path.
    services.world().files[1].hidden = true;
    EXPECT_FALSE(services.fileExists("C:\\A.DLL"));
}

// The window's file dialog lists the machine's folders through the services: a folder exists as a drive's
// root, a listed directory, or above a directory or a file; hidden and system files are left out, as
// fileExists() leaves them out.
TEST(SimulatedServices, ListsTheFoldersAndTheFilesThatExist) {
    World world;
    world.currentDirectory = "C:\\WINDOWS";
    world.drives = {'A', 'C'};
    world.directories = {"C:\\WINDOWS", "c:\\apps"};
    // The first two flags are hidden and system. CALC.EXE is relative and comes before the hidden
    // C:\WINDOWS\calc.exe, so the path counts as visible and is listed as CALC.EXE.
    world.files = {{"C:\\WINDOWS\\WRITE.EXE", 1, 0, false, false, false, {}},
                   {"C:\\WINDOWS\\SYSTEM\\GDI.EXE", 1, 0, false, false, false, {}},
                   {"C:\\WINDOWS\\HIDDEN.EXE", 1, 0, true, false, false, {}},
                   {"C:\\WINDOWS\\SYS.EXE", 1, 0, false, true, false, {}},
                   {"CALC.EXE", 1, 0, false, false, false, {}},
                   {"C:\\WINDOWS\\calc.exe", 1, 0, true, false, false, {}},
                   {"C:\\GAMES\\DEEP\\CHESS.EXE", 1, 0, false, false, false, {}},
                   {"C:\\AUTOEXEC.BAT", 1, 0, false, false, false, {}}};
    SimulatedServices services(std::move(world), "/nonexistent");
    EXPECT_EQ(services.drives(), (std::vector<char>{'A', 'C'}));

    const struct {
        const char* path;
        std::optional<FolderListing> listing;
    } cases[] = {
        {"C:\\", FolderListing{"C:\\", {"apps", "GAMES", "WINDOWS"}, {"AUTOEXEC.BAT"}}},
        {".", FolderListing{"C:\\WINDOWS", {"SYSTEM"}, {"CALC.EXE", "WRITE.EXE"}}},
        {"c:\\windows\\system", FolderListing{"C:\\windows\\system", {}, {"GDI.EXE"}}},
        {"C:\\GAMES", FolderListing{"C:\\GAMES", {"DEEP"}, {}}},
        {"..\\GAMES\\DEEP\\..", FolderListing{"C:\\GAMES", {"DEEP"}, {}}},
        {"A:", FolderListing{"A:\\", {}, {}}},
        {"D:\\", std::nullopt},
        {"C:\\NOWHERE", std::nullopt},
        {"C:\\WINDOWS\\WRITE.EXE", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(services.listFolder(c.path), c.listing);
    }
}

} // namespace
} // namespace tambrix::platform::simulated
